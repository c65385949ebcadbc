// Positioning and reading: the moves, skips and seeks of a work area and the reads in batches
// they make (see "Reads in batches" in work_area.h).
#include <algorithm>
#include <span>
#include <utility>
#include <vector>

#include "table/work_area.h"
#include "table/work_area_read_hold.h"

namespace kv::table {

Status WorkArea::holdReads() {
  if (heldReads_ || order_ == 0) return Status::success();
  IndexFile* f = indexes_[static_cast<std::size_t>(order_ - 1)].file.get();
  if (Status s = f->beginRead(); !s) return s;
  heldReads_ = f;
  return Status::success();
}

void WorkArea::releaseReads() {
  if (heldReads_) heldReads_->endRead();
  heldReads_ = nullptr;
}

// --- position -------------------------------------------------------------------------------

Status WorkArea::recordCount(std::uint32_t* out) { return dbf_->recordCount(out); }

Status WorkArea::visibleCount(std::uint32_t* out) {
  std::uint32_t count = 0, visible = 0;
  if (Status s = dbf_->recordCount(&count); !s) return s;
  std::string bytes;
  BulkReader reader(*dbf_);
  for (std::uint32_t r = 1; r <= count; ++r) {
    if (Status s = reader.read(r, &bytes); !s) return s;
    if (visibleBytes(bytes)) ++visible;
  }
  *out = visible;
  return Status::success();
}

void WorkArea::setEof() {
  std::uint32_t count = 0;
  if (!dbf_->recordCount(&count)) count = 0;
  recno_ = count + 1;
  eof_ = true;
  buffer_ = dbf_->blankRecord();
  pendingMemos_.clear();
  dirty_ = false;
  bufferAtCursor_ = false;
}

Status WorkArea::load(std::uint32_t recno) {
  std::string bytes;
  if (Status s = dbf_->readRecord(recno, &bytes); !s) return s;
  adopt(recno, std::move(bytes));
  return Status::success();
}

void WorkArea::adopt(std::uint32_t recno, std::string bytes) {
  // The buffer given up keeps its room for the next step's record (stepIndex).
  spare_ = std::exchange(buffer_, std::move(bytes));
  recno_ = recno;
  eof_ = false;
  pendingMemos_.clear();
  dirty_ = false;
  bufferAtCursor_ = false;
}

Status WorkArea::goTop() {
  return repairing([&] { return goEnd(false); });
}
Status WorkArea::goBottom() {
  return repairing([&] { return goEnd(true); });
}

Status WorkArea::goEnd(bool bottom) {
  if (Status s = flushIfDirty(); !s) return s;
  bof_ = false;
  newRead();
  if (order_ == 0) {
    std::string bytes;
    std::uint32_t r = 0;
    {
      ReadHold hold(*this);
      if (!hold.status()) return hold.status();
      std::uint32_t count = 0;
      if (Status s = hold.recordCount(&count); !s) return s;
      for (std::uint32_t i = 1; i <= count && r == 0; ++i) {
        std::uint32_t at = bottom ? count + 1 - i : i;
        if (Status s = naturalRecord(at, !bottom, hold, &bytes); !s) return s;
        if (visibleBytes(bytes)) r = at;
      }
    }
    if (r == 0) setEof();
    else adopt(r, std::move(bytes));
    return afterMove();
  }
  auto& ix = indexes_[static_cast<std::size_t>(order_ - 1)];
  bufferAtCursor_ = false;
  std::string bytes;
  bool found = false;
  {
    ReadHold hold(*this);
    if (!hold.status()) return hold.status();
    if (Status s = indexStatus(ix, bottom ? ix.cursor->last() : ix.cursor->first()); !s) return s;
    while (ix.cursor->onEntry()) {
      Status s = cursorRecord(ix, !bottom, batch_.ahead(), hold, &bytes);
      if (!s && s.code() != Status::Code::Invalid) return s;
      if (s && visibleBytes(bytes)) {
        found = true;
        break;
      }
      if (Status n = indexStatus(ix, bottom ? ix.cursor->prev() : ix.cursor->next()); !n) return n;
    }
  }
  if (!found) {
    setEof();
    return afterMove();
  }
  adopt(ix.cursor->recno(), std::move(bytes));
  bufferAtCursor_ = true;
  return afterMove();
}

Status WorkArea::goTo(std::uint32_t recno) {
  if (Status s = flushIfDirty(); !s) return s;
  bof_ = false;
  newRead();
  std::uint32_t count = 0;
  if (Status s = dbf_->recordCount(&count); !s) return s;
  if (recno < 1 || recno > count) {
    setEof();
    return afterMove();
  }
  {
    ReadHold hold(*this);
    if (!hold.status()) return hold.status();
    if (Status s = load(recno); !s) return s;
  }
  return afterMove();
}

Status WorkArea::reread() {
  newRead();
  if (eof_) {
    setEof();
    return Status::success();
  }
  ReadHold hold(*this);
  if (!hold.status()) return hold.status();
  return load(recno_);
}

// --- reads in batches ------------------------------------------------------------------------

Status WorkArea::cursorRecord(OpenIndex& ix, bool forward, std::size_t ahead, ReadHold& hold, std::string* out) {
  const std::uint32_t recno = ix.cursor->recno();
  std::string_view record = batch_.find(recno);
  if (record.empty()) {
    if (Status s = hold.take(); !s) return s;
    if (Status s = batch_.read(*dbf_, ix.cursor->recnosAhead(forward, ahead)); !s) return s;
    if (ahead > 1) batch_.grow(dbf_->remote());
    record = batch_.find(recno);
    if (record.empty()) return Status::invalid("table " + dbfPath() + ": no record " + std::to_string(recno));
  }
  out->assign(record);
  return Status::success();
}

Status WorkArea::naturalRecord(std::uint32_t recno, bool forward, ReadHold& hold, std::string* out) {
  std::string_view record = batch_.find(recno);
  if (record.empty()) {
    std::uint32_t count = 0;
    if (Status s = hold.recordCount(&count); !s) return s;
    if (recno < 1 || recno > count)
      return Status::invalid("table " + dbfPath() + ": no record " + std::to_string(recno));
    const std::uint32_t most =
        static_cast<std::uint32_t>(std::max<std::size_t>(1, RecordBatch::kBytes / dbf_->recordLength()));
    const std::uint32_t first = forward ? recno : recno - std::min(recno - 1, most - 1);
    const std::uint32_t last = forward ? std::min(count, recno + (most - 1)) : recno;
    std::vector<std::uint32_t> all;
    for (std::uint32_t r = first; r <= last; ++r) all.push_back(r);
    if (Status s = batch_.read(*dbf_, std::move(all)); !s) return s;
    record = batch_.find(recno);
    if (record.empty()) return Status::invalid("table " + dbfPath() + ": no record " + std::to_string(recno));
  }
  out->assign(record);
  return Status::success();
}

// Puts the controlling index's cursor on the current record's entry. *exact is false when the
// entry is not there (another station changed the record's key): the cursor then stands on the
// first entry after where it would be.
Status WorkArea::syncCursor(OpenIndex& ix, bool* exact) {
  *exact = false;
  if (bufferAtCursor_ && ix.cursor->onEntry() && ix.cursor->recno() == recno_) {
    // The buffer was read at this very entry and not changed since: the cursor stands where the
    // record was shown, as its batch read it.
    *exact = true;
    return Status::success();
  }
  if (ix.cursor->onEntry() && ix.cursor->recno() == recno_) {
    std::string key;
    if (Status s = keyOf(ix, buffer_, &key); !s) return s;
    if (ix.cursor->key() == key) {
      *exact = true;
      return Status::success();
    }
  }
  std::string bytes;
  if (Status s = dbf_->readRecord(recno_, &bytes); !s) return s;
  std::string key;
  if (Status s = keyOf(ix, bytes, &key); !s) return s;
  return indexStatus(ix, ix.cursor->seekExact(key, recno_, exact));
}

// The entries whose leaves a hold reads with the index header: on a network file system those of
// a whole next batch, each page read there being a round trip saved; on a local disk the next
// leaf only, as a page read later costs no more than one read now, and pages read ahead would
// only fill the cache.
std::size_t WorkArea::leafReadAhead() const { return dbf_->remote() ? batch_.ahead() : 1; }

// A skip goes on with the current batch: steps inside the index page at hand and records read in
// the batch need no file access. It takes a read hold when it must go to the files (another page,
// records not yet read, or a new read after a positioning call or refresh()).
Status WorkArea::stepIndex(long n) {
  auto& ix = indexes_[static_cast<std::size_t>(order_ - 1)];
  bool forward = n > 0;
  long left = forward ? n : -n;
  std::string bytes = std::move(spare_);
  {
    ReadHold hold(*this);
    if (batch_.empty()) {
      if (Status s = hold.take(); !s) return s;
    }
    if (eof_) {
      if (forward) return afterMove();
      if (Status s = hold.take(); !s) return s;
      if (Status s = indexStatus(ix, ix.cursor->last()); !s) return s;
    } else {
      if (!bufferAtCursor_ || !ix.cursor->stepsAtHand(forward)) {
        // At the edge of its page the step goes on to the next leaves: read with the header.
        std::vector<std::uint32_t> ahead;
        if (!ix.cursor->stepsAtHand(forward)) ahead = ix.cursor->pagesAhead(forward, leafReadAhead());
        if (Status s = hold.take(ahead); !s) return s;
      }
      bool exact = false;
      if (Status s = syncCursor(ix, &exact); !s) return s;
      if (forward) {
        if (exact) {
          if (Status s = indexStatus(ix, ix.cursor->next()); !s) return s;
        }
      } else {
        if (Status s = indexStatus(ix, ix.cursor->prev()); !s) return s;
      }
    }
    bufferAtCursor_ = false;  // the cursor has left the buffer's entry
    while (true) {
      if (!ix.cursor->onEntry()) break;
      if (!batch_.holds(ix.cursor->recno())) {
        // New records are read with the page they belong to: when the index changed since the
        // page at hand was read, the cursor finds its place in the file as it is now first.
        if (Status h = hold.take(ix.cursor->pagesAhead(forward, leafReadAhead())); !h) return h;
        if (ix.cursor->stale()) {
          if (Status r = indexStatus(ix, ix.cursor->revalidate(forward)); !r) return r;
          continue;
        }
      }
      Status s = cursorRecord(ix, forward, batch_.ahead(), hold, &bytes);
      if (!s && s.code() != Status::Code::Invalid) return s;
      if (s && visibleBytes(bytes) && --left == 0) break;
      if (!ix.cursor->stepsAtHand(forward)) {
        if (Status h = hold.take(ix.cursor->pagesAhead(forward, leafReadAhead())); !h) return h;
      }
      if (Status m = indexStatus(ix, forward ? ix.cursor->next() : ix.cursor->prev()); !m) return m;
    }
  }
  if (left == 0) {
    // The record as read at the cursor's entry becomes the buffer.
    adopt(ix.cursor->recno(), std::move(bytes));
    bufferAtCursor_ = true;
    return afterMove();
  }
  return ranOffEnd(forward);
}

Status WorkArea::ranOffEnd(bool forward) {
  if (forward) {
    setEof();
    return afterMove();
  }
  // Ran past the first record: stand on the first visible one.
  if (Status s = goEnd(false); !s) return s;
  bof_ = true;
  return Status::success();
}

Status WorkArea::stepNatural(long n) {
  bool forward = n > 0;
  long left = forward ? n : -n;
  if (eof_ && forward) return afterMove();
  std::string bytes;
  long r = static_cast<long>(recno_);
  {
    ReadHold hold(*this);
    if (eof_) {
      std::uint32_t count = 0;
      if (Status s = hold.recordCount(&count); !s) return s;
      r = static_cast<long>(count) + 1;
    }
    if (batch_.empty()) {
      if (Status s = hold.take(); !s) return s;
    }
    while (left > 0) {
      r += forward ? 1 : -1;
      if (r < 1) break;
      Status s = naturalRecord(static_cast<std::uint32_t>(r), forward, hold, &bytes);
      if (s.code() == Status::Code::Invalid) break;  // past the last record
      if (!s) return s;
      if (visibleBytes(bytes)) --left;
    }
  }
  if (left == 0) {
    adopt(static_cast<std::uint32_t>(r), std::move(bytes));
    return afterMove();
  }
  return ranOffEnd(forward);
}

Status WorkArea::skip(long n) {
  if (Status s = flushIfDirty(); !s) return s;
  return repairing([&] { return skipOnce(n); });
}

Status WorkArea::skipOnce(long n) {
  bof_ = false;
  if (n == 0) {
    if (Status s = reread(); !s) return s;
    return afterMove();
  }
  return order_ == 0 ? stepNatural(n) : stepIndex(n);
}

Status WorkArea::seek(std::string_view key, SeekMode mode) {
  if (order_ == 0) return Status::invalid(alias_ + ": seek needs an index order");
  if (Status s = flushIfDirty(); !s) return s;
  return repairing([&] { return seekOnce(key, mode); });
}

Status WorkArea::seekOnce(std::string_view key, SeekMode mode) {
  bof_ = false;
  found_ = false;
  auto& ix = indexes_[static_cast<std::size_t>(order_ - 1)];
  const std::size_t width = static_cast<std::size_t>(ix.file->keyWidth());
  // The sought text as the index compares it: cut to the key width, padded for an exact seek
  // (only then copied).
  std::string padded;
  std::string_view k = key.substr(0, std::min(key.size(), width));
  if (mode == SeekMode::Exact && k.size() < width) {
    padded.assign(k);
    padded.resize(width, ' ');
    k = padded;
  }
  bool matched = false;
  bufferAtCursor_ = false;
  newRead();
  std::string bytes;
  bool stop = false;
  {
    ReadHold hold(*this);
    if (Status s = hold.status(); !s) return s;
    if (Status s = indexStatus(ix, ix.cursor->seek(k, &matched)); !s) return s;
    while (ix.cursor->onEntry()) {
      Status s = cursorRecord(ix, true, batch_.ahead(), hold, &bytes);
      if (!s && s.code() != Status::Code::Invalid) return s;
      if (s && visibleBytes(bytes)) {
        stop = true;
        break;
      }
      if (Status n = indexStatus(ix, ix.cursor->next()); !n) return n;
    }
  }
  if (stop) {
    bool match = ix.cursor->key().substr(0, k.size()) == k;
    if (match || mode == SeekMode::Soft) {
      found_ = match;
      adopt(ix.cursor->recno(), std::move(bytes));
      bufferAtCursor_ = true;
      return afterMove();
    }
  }
  setEof();
  return afterMove();
}

}  // namespace kv::table
