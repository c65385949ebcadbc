#include "table/work_area.h"

#include <algorithm>

#include "table/engine.h"
#include "table/record_keys.h"
#include "table/table_check.h"
#include "values/number_format.h"

namespace kv::table {

using values::Value;

// Field values of one record's bytes for expressions; memo texts are read only when asked for.
class WorkArea::RecordSource final : public values::FieldSource {
 public:
  explicit RecordSource(const WorkArea& area) : area_(area) {}
  void point(const std::string* bytes) { bytes_ = bytes; }
  std::optional<Value> field(std::string_view upperName) const override {
    auto it = area_.fieldByName_.find(std::string(upperName));
    if (it == area_.fieldByName_.end()) return std::nullopt;
    const std::string& bytes = bytes_ ? *bytes_ : area_.buffer_;
    const FieldDef& f = area_.fields()[static_cast<std::size_t>(it->second)];
    if (f.type == 'M') {
      std::string text;
      if (!area_.memoText(it->second, bytes, &text)) return std::nullopt;
      return Value(std::move(text));
    }
    if (bytes.size() != area_.dbf_->recordLength()) return blankValue(f);
    return decodeField(f, std::string_view(bytes).substr(area_.dbf_->fieldOffset(static_cast<std::size_t>(it->second)),
                                                         static_cast<std::size_t>(f.width)));
  }

 private:
  const WorkArea& area_;
  const std::string* bytes_ = nullptr;  // null: the area's buffer
};

// The read hold of one operation (IndexFile::beginRead on the controlling index, in natural order
// on the first one), taken when the operation first has to go to the files and kept to its end.
class WorkArea::ReadHold {
 public:
  explicit ReadHold(WorkArea& area) : area_(area) {}
  ~ReadHold() {
    if (file_) file_->endRead();
  }
  ReadHold(const ReadHold&) = delete;
  ReadHold& operator=(const ReadHold&) = delete;
  Status take() {
    if (taken_) return status_;
    taken_ = true;
    if (area_.indexes_.empty()) return status_;  // nothing guards a table without an open index
    IndexFile* f = area_.indexes_[area_.order_ > 0 ? static_cast<std::size_t>(area_.order_ - 1) : 0].file.get();
    status_ = f->beginRead();
    if (status_) file_ = f;
    return status_;
  }
  // Taken at once (for the positioning calls, which always read from the files).
  Status status() { return take(); }

 private:
  WorkArea& area_;
  IndexFile* file_ = nullptr;
  bool taken_ = false;
  Status status_;
};

Status WorkArea::BulkReader::read(std::uint32_t recno, std::string* out) {
  if (recno < first_ || recno - first_ >= n_) {
    constexpr std::size_t kChunkBytes = 256 * 1024;
    std::uint32_t count = 0;
    if (Status s = pastCount_ ? dbf_.allRecords(&count) : dbf_.recordCount(&count); !s) return s;
    if (recno < 1 || recno > count) return pastCount_ ? dbf_.readAnyRecord(recno, out) : dbf_.readRecord(recno, out);
    std::uint32_t n = static_cast<std::uint32_t>(std::max<std::size_t>(1, kChunkBytes / dbf_.recordLength()));
    n = std::min(n, count - recno + 1);
    if (Status s = pastCount_ ? dbf_.readAnyRecords(recno, n, &chunk_) : dbf_.readRecords(recno, n, &chunk_); !s) {
      n_ = 0;
      return s;
    }
    first_ = recno;
    n_ = n;
  }
  const std::size_t len = dbf_.recordLength();
  out->assign(chunk_, static_cast<std::size_t>(recno - first_) * len, len);
  return Status::success();
}

namespace {

Status lockStatus(platform::LockResult r, const std::string& what) {
  switch (r) {
    case platform::LockResult::Granted: return Status::success();
    case platform::LockResult::Busy: return Status::busy(what + " is locked by another station");
    default: return Status::ioError("cannot lock " + what);
  }
}

}  // namespace

// Holds the transaction lock shared for one change outside a transaction (enterChange).
class WorkArea::ChangeGuard {
 public:
  explicit ChangeGuard(WorkArea& a) : a_(a), status_(a.enterChange(&took_)) {}
  ~ChangeGuard() {
    if (took_) a_.leaveChange();
  }
  ChangeGuard(const ChangeGuard&) = delete;
  ChangeGuard& operator=(const ChangeGuard&) = delete;
  const Status& status() const { return status_; }

 private:
  WorkArea& a_;
  bool took_ = false;
  Status status_;
};

WorkArea::WorkArea(Engine& engine, std::string alias, std::string base, std::unique_ptr<DbfFile> dbf,
                   std::unique_ptr<MemoFile> memo, bool shared)
    : engine_(engine),
      alias_(std::move(alias)),
      base_(std::move(base)),
      dbf_(std::move(dbf)),
      memo_(std::move(memo)),
      shared_(shared),
      source_(std::make_unique<RecordSource>(*this)) {
  dbf_->setShared(shared_);
  for (std::size_t i = 0; i < dbf_->fields().size(); ++i) fieldByName_[dbf_->fields()[i].name] = static_cast<int>(i);
  buffer_ = dbf_->blankRecord();
}

WorkArea::~WorkArea() = default;

const values::FieldSource& WorkArea::fieldSource() const { return *source_; }

platform::LocalDate WorkArea::today() const { return engine_.today(); }

int WorkArea::fieldIndex(std::string_view name) const {
  auto it = fieldByName_.find(upperAscii(name));
  return it == fieldByName_.end() ? -1 : it->second;
}

void WorkArea::adoptFiles(std::unique_ptr<DbfFile> dbf, std::unique_ptr<MemoFile> memo) {
  lockedRecords_.clear();
  fileLocked_ = appendLocked_ = false;
  dbf_ = std::move(dbf);
  memo_ = std::move(memo);
  dbf_->setShared(shared_);
  fieldByName_.clear();
  for (std::size_t i = 0; i < dbf_->fields().size(); ++i) fieldByName_[dbf_->fields()[i].name] = static_cast<int>(i);
  pendingMemos_.clear();
  dirty_ = false;
  batch_.clear();
  setEof();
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
  buffer_ = std::move(bytes);
  recno_ = recno;
  eof_ = false;
  pendingMemos_.clear();
  dirty_ = false;
  bufferAtCursor_ = false;
}

Status WorkArea::flushIfDirty() { return dirty_ ? write() : Status::success(); }

Status WorkArea::afterMove() {
  for (auto& rel : relations_) {
    values::EvalContext ctx{source_.get(), engine_.dates()};
    std::string error;
    Value v = rel.expr.eval(ctx, &error);
    if (!error.empty()) return Status::invalid("relation of " + alias_ + ": " + error);
    std::string key = v.isText() ? v.text() : keyText(v, 20);
    if (eof_) {
      if (Status s = rel.child->flushIfDirty(); !s) return s;
      rel.child->setEof();
      rel.child->found_ = false;
      if (Status s = rel.child->afterMove(); !s) return s;
      continue;
    }
    if (Status s = rel.child->seek(key, SeekMode::Partial); !s) return s;
  }
  return Status::success();
}

Status WorkArea::evaluate(const values::Expression& expr, const std::string& bytes, const std::string& what,
                          Value* out) const {
  source_->point(&bytes);
  values::EvalContext ctx{source_.get(), engine_.dates()};
  std::string error;
  *out = expr.eval(ctx, &error);
  source_->point(nullptr);
  if (!error.empty()) return Status::invalid(what + ": " + error);
  return Status::success();
}

Status WorkArea::keyOf(const OpenIndex& ix, const std::string& bytes, std::string* key) const {
  Value v;
  if (Status s = evaluate(*ix.expr, bytes, "index " + ix.file->path(), &v); !s) return s;
  *key = keyText(v, ix.file->keyWidth());
  return Status::success();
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
      if (Status s = dbf_->recordCount(&count); !s) return s;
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
      Status s = cursorRecord(ix, !bottom, 1, hold, &bytes);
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

Status WorkArea::readBatch(std::vector<std::uint32_t> recnos) {
  batch_.clear();
  std::sort(recnos.begin(), recnos.end());
  recnos.erase(std::unique(recnos.begin(), recnos.end()), recnos.end());
  const std::size_t len = dbf_->recordLength();
  // Records close together are read in one piece, the few records between them included.
  const std::uint32_t gap = static_cast<std::uint32_t>(std::max<std::size_t>(1, 4096 / len));
  const std::uint32_t most = static_cast<std::uint32_t>(std::max<std::size_t>(1, kBatchBytes / len));
  std::string chunk;
  for (std::size_t i = 0; i < recnos.size();) {
    std::size_t j = i;
    while (j + 1 < recnos.size() && recnos[j + 1] - recnos[j] <= gap && recnos[j + 1] - recnos[i] < most) ++j;
    const std::uint32_t first = recnos[i], n = recnos[j] - first + 1;
    // A record that stands alone is read straight into its place in the batch.
    std::string& into = i == j ? batch_[first] : chunk;
    Status s = dbf_->readRecords(first, n, &into);
    if (!s && i == j) batch_.erase(first);
    if (s) {
      if (i != j)
        for (std::size_t k = i; k <= j; ++k)
          batch_[recnos[k]].assign(chunk, static_cast<std::size_t>(recnos[k] - first) * len, len);
    } else if (s.code() == Status::Code::Invalid) {
      // Some lie past the count (an entry for a record that is not there): those stay out.
      for (std::size_t k = i; k <= j; ++k) {
        Status one = dbf_->readRecord(recnos[k], &chunk);
        if (one) batch_[recnos[k]] = chunk;
        else if (one.code() != Status::Code::Invalid) return one;
      }
    } else {
      return s;
    }
    i = j + 1;
  }
  return Status::success();
}

Status WorkArea::cursorRecord(OpenIndex& ix, bool forward, std::size_t ahead, ReadHold& hold, std::string* out) {
  const std::uint32_t recno = ix.cursor->recno();
  auto it = batch_.find(recno);
  if (it == batch_.end()) {
    if (Status s = hold.take(); !s) return s;
    if (Status s = readBatch(ix.cursor->recnosAhead(forward, ahead)); !s) return s;
    if (ahead > 1) batchAhead_ = std::min(batchAhead_ * 2, kBatchRecords);
    it = batch_.find(recno);
    if (it == batch_.end()) return Status::invalid("table " + dbfPath() + ": no record " + std::to_string(recno));
  }
  *out = it->second;
  return Status::success();
}

Status WorkArea::naturalRecord(std::uint32_t recno, bool forward, ReadHold& hold, std::string* out) {
  auto it = batch_.find(recno);
  if (it == batch_.end()) {
    if (Status s = hold.take(); !s) return s;
    std::uint32_t count = 0;
    if (Status s = dbf_->recordCount(&count); !s) return s;
    if (recno < 1 || recno > count)
      return Status::invalid("table " + dbfPath() + ": no record " + std::to_string(recno));
    const std::uint32_t most = static_cast<std::uint32_t>(std::max<std::size_t>(1, kBatchBytes / dbf_->recordLength()));
    const std::uint32_t first = forward ? recno : recno - std::min(recno - 1, most - 1);
    const std::uint32_t last = forward ? std::min(count, recno + (most - 1)) : recno;
    std::vector<std::uint32_t> all;
    for (std::uint32_t r = first; r <= last; ++r) all.push_back(r);
    if (Status s = readBatch(std::move(all)); !s) return s;
    it = batch_.find(recno);
    if (it == batch_.end()) return Status::invalid("table " + dbfPath() + ": no record " + std::to_string(recno));
  }
  *out = it->second;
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

// A skip goes on with the current batch: steps inside the index page at hand and records read in
// the batch need no file access. It takes a read hold when it must go to the files (another page,
// records not yet read, or a new read after a positioning call or refresh()).
Status WorkArea::stepIndex(long n) {
  auto& ix = indexes_[static_cast<std::size_t>(order_ - 1)];
  bool forward = n > 0;
  long left = forward ? n : -n;
  std::string bytes;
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
      if (!bufferAtCursor_ || !ix.cursor->stepsInPage(forward)) {
        if (Status s = hold.take(); !s) return s;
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
      if (!batch_.count(ix.cursor->recno())) {
        // New records are read with the page they belong to: when the index changed since the
        // page at hand was read, the cursor finds its place in the file as it is now first.
        if (Status h = hold.take(); !h) return h;
        if (ix.cursor->stale()) {
          if (Status r = indexStatus(ix, ix.cursor->revalidate(forward)); !r) return r;
          continue;
        }
      }
      Status s = cursorRecord(ix, forward, batchAhead_, hold, &bytes);
      if (!s && s.code() != Status::Code::Invalid) return s;
      if (s && visibleBytes(bytes) && --left == 0) break;
      if (!ix.cursor->stepsInPage(forward)) {
        if (Status h = hold.take(); !h) return h;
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
      if (Status s = dbf_->recordCount(&count); !s) return s;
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
      Status s = cursorRecord(ix, true, 1, hold, &bytes);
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

// --- fields ---------------------------------------------------------------------------------

Status WorkArea::memoText(int field, const std::string& bytes, std::string* out, MemoFile::Reader* through) const {
  if (&bytes == &buffer_) {
    auto it = pendingMemos_.find(field);
    if (it != pendingMemos_.end()) {
      *out = it->second;
      return Status::success();
    }
  }
  out->clear();
  if (bytes.size() != dbf_->recordLength()) return Status::success();
  const std::string_view ref = std::string_view(bytes).substr(dbf_->fieldOffset(static_cast<std::size_t>(field)), 10);
  std::uint32_t block = 0;
  if (Status s = parseMemoReference(ref, &block); !s)
    return Status::corrupt("table " + dbf_->path() + " is damaged: " + s.message());
  if (block == 0) return Status::success();
  if (!memo_) return Status::corrupt("memo file " + base_ + ".dbt is missing");
  return through ? through->read(block, out) : memo_->read(block, out);
}

Status WorkArea::get(int field, Value* out) const {
  if (field < 0 || field >= static_cast<int>(fields().size()))
    return Status::invalid(alias_ + ": no field number " + std::to_string(field));
  const FieldDef& f = fields()[static_cast<std::size_t>(field)];
  if (f.type == 'M') {
    std::string text;
    if (Status s = memoText(field, buffer_, &text); !s) return s;
    *out = Value(std::move(text));
    return Status::success();
  }
  *out = decodeField(f, std::string_view(buffer_).substr(dbf_->fieldOffset(static_cast<std::size_t>(field)),
                                                         static_cast<std::size_t>(f.width)));
  return Status::success();
}

Status WorkArea::get(std::string_view name, Value* out) const {
  int i = fieldIndex(name);
  if (i < 0) return Status::invalid(alias_ + ": no field " + std::string(name));
  return get(i, out);
}

Value WorkArea::value(std::string_view name) const {
  Value v;
  if (!get(name, &v)) return Value();
  return v;
}

void WorkArea::place(int field, const Value& value, std::string* bytes, std::map<int, std::string>* memos) const {
  const FieldDef& f = fields()[static_cast<std::size_t>(field)];
  if (f.type == 'M') {
    (*memos)[field] = value.isText() ? value.text() : std::string();
  } else {
    bytes->replace(dbf_->fieldOffset(static_cast<std::size_t>(field)), static_cast<std::size_t>(f.width),
                   encodeField(f, value));
  }
}

Status WorkArea::put(int field, const Value& value) {
  if (readOnly()) return Status::invalid("table " + dbfPath() + " is open read-only");
  if (eof_) return Status::invalid(alias_ + ": no current record to change");
  if (field < 0 || field >= static_cast<int>(fields().size()))
    return Status::invalid(alias_ + ": no field number " + std::to_string(field));
  place(field, value, &buffer_, &pendingMemos_);
  dirty_ = true;
  bufferAtCursor_ = false;
  return Status::success();
}

Status WorkArea::put(std::string_view name, const Value& value) {
  int i = fieldIndex(name);
  if (i < 0) return Status::invalid(alias_ + ": no field " + std::string(name));
  return put(i, value);
}

Status WorkArea::storeMemos(std::string* bytes) {
  for (auto& [field, text] : pendingMemos_) {
    std::uint32_t block = 0;
    if (!text.empty()) {
      if (!memo_) return Status::corrupt("memo file " + base_ + ".dbt is missing");
      if (Status s = memo_->write(text, &block); !s) return s;
    }
    bytes->replace(dbf_->fieldOffset(static_cast<std::size_t>(field)), 10, memoReference(block));
  }
  return Status::success();
}

Status WorkArea::serverLost(Status s, std::string_view consequence) const {
  if (s.code() != Status::Code::IoError) return s;
  if (!platform::lostServer(s.message())) {
    // A lock's failure carries no reason: the table file tells whether its server went away.
    const Status probe = dbf_->reachable();
    if (probe.isOk() || !platform::lostServer(probe.message())) return s;
  }
  return Status::ioError("table " + dbfPath() + ": " + std::string(platform::kServerLost) + std::string(consequence));
}

Status WorkArea::notStored(Status s) const { return serverLost(std::move(s), "; the change was not stored"); }

Status WorkArea::write() { return notStored(writeBuffer()); }

Status WorkArea::writeBuffer() {
  if (!dirty_) return Status::success();
  if (readOnly()) return Status::invalid("table " + dbfPath() + " is open read-only");
  if (eof_) return Status::invalid(alias_ + ": no current record to write");
  ChangeGuard guard(*this);
  if (!guard.status()) return guard.status();
  std::string old;
  if (Status s = dbf_->readRecord(recno_, &old); !s) return s;
  if (journal_) txnRecords_.insert(recno_);
  std::string bytes = buffer_;
  if (Status s = storeMemos(&bytes); !s) return s;
  std::vector<std::string> oldKeys(indexes_.size()), newKeys(indexes_.size());
  for (std::size_t i = 0; i < indexes_.size(); ++i) {
    if (Status s = keyOf(indexes_[i], old, &oldKeys[i]); !s) return s;
    if (Status s = keyOf(indexes_[i], bytes, &newKeys[i]); !s) return s;
  }
  if (Status s = beginTableChange(); !s) return s;
  batch_.clear();  // this station's own change shows on its next move
  std::vector<bool> updated(indexes_.size(), true);
  if (Status s = dbf_->writeRecord(recno_, bytes); !s) {
    // The record may be half written: the marks stay for the next open to rebuild.
    (void)endTableChange(std::vector<bool>(indexes_.size(), false));
    return s;
  }
  buffer_ = bytes;
  pendingMemos_.clear();
  dirty_ = false;
  Status first;
  for (std::size_t i = 0; i < indexes_.size(); ++i) {
    if (oldKeys[i] == newKeys[i]) continue;
    OpenIndex& ix = indexes_[i];
    Status s = ix.file->update(oldKeys[i], newKeys[i], recno_);
    if (s.code() == Status::Code::NotFound) s = ix.file->insert(newKeys[i], recno_);
    if (s.code() == Status::Code::Corrupt) s = rebuildInPlace(ix);  // from the table, which holds the change
    if (!s) {
      updated[i] = false;
      if (first.isOk()) first = s;
    }
  }
  Status end = endTableChange(updated);
  return first.isOk() ? end : first;
}

Status WorkArea::appendBlank() { return appendRecord({}); }

Status WorkArea::appendRecord(const FieldValues& values) {
  if (readOnly()) return Status::invalid("table " + dbfPath() + " is open read-only");
  if (Status s = flushIfDirty(); !s) return s;
  // The whole record first, so that it goes into the table with its values in one write.
  std::string bytes = dbf_->blankRecord();
  std::map<int, std::string> memos;
  for (const auto& [name, value] : values) {
    int i = fieldIndex(name);
    if (i < 0) return Status::invalid(alias_ + ": no field " + name);
    place(i, value, &bytes, &memos);
  }
  return notStored(appendPlaced(std::move(bytes), memos));
}

Status WorkArea::appendStored(std::string bytes, const std::vector<std::pair<int, std::string>>& memos) {
  if (readOnly()) return Status::invalid("table " + dbfPath() + " is open read-only");
  if (bytes.size() != dbf_->recordLength()) return Status::invalid("table " + dbfPath() + ": wrong record length");
  if (Status s = flushIfDirty(); !s) return s;
  std::map<int, std::string> byField;
  for (const auto& [field, text] : memos) {
    if (field < 0 || static_cast<std::size_t>(field) >= fields().size())
      return Status::invalid(alias_ + ": no such field");
    byField[field] = text;
  }
  return notStored(appendPlaced(std::move(bytes), byField));
}

Status WorkArea::appendPlaced(std::string bytes, const std::map<int, std::string>& memos) {
  ChangeGuard guard(*this);
  if (!guard.status()) return guard.status();
  bool tookAppend = false;
  if (shared_ && !appendLocked_) {
    if (Status s = lockStatus(dbf_->lockAppend(), "table " + dbfPath()); !s) return s;
    appendLocked_ = tookAppend = true;
  }
  auto giveUp = [&](Status s) {
    if (tookAppend) {
      dbf_->unlockAppend();
      appendLocked_ = false;
    }
    return s;
  };
  // Memo texts go to fresh blocks first; a stop after them leaves only unused blocks.
  for (const auto& [field, text] : memos) {
    std::uint32_t block = 0;
    if (!text.empty()) {
      if (!memo_) return giveUp(Status::corrupt("memo file " + base_ + ".dbt is missing"));
      if (Status s = memo_->write(text, &block); !s) return giveUp(s);
    }
    bytes.replace(dbf_->fieldOffset(static_cast<std::size_t>(field)), 10, memoReference(block));
  }
  std::vector<std::string> keys(indexes_.size());
  for (std::size_t i = 0; i < indexes_.size(); ++i)
    if (Status s = keyOf(indexes_[i], bytes, &keys[i]); !s) return giveUp(s);
  // Refused over records past the count before any index is marked.
  if (Status s = dbf_->checkAppend(); !s) return giveUp(s);
  std::uint32_t before = 0;
  if (Status s = dbf_->recordCount(&before); !s) return giveUp(s);
  if (Status s = beginTableChange(); !s) return giveUp(s);
  batch_.clear();
  std::uint32_t recno = 0;
  if (Status s = dbf_->appendRecord(bytes, today(), &recno); !s) {
    // Not counted (the indexes still match), or counted but still marked deleted (hidden; the
    // indexes keep their marks for the next open to rebuild).
    std::uint32_t after = 0;
    const bool unchanged = dbf_->recordCount(&after).isOk() && after == before;
    (void)endTableChange(std::vector<bool>(indexes_.size(), unchanged));
    return giveUp(s);
  }
  if (journal_) {
    txnRecords_.insert(recno);
    txnAppended_ = true;
  }
  if (shared_ && !fileLocked_) {
    // Nobody else can hold the lock of a record that did not exist a moment ago, unless a
    // station locks numbers ahead; then the caller sees Busy on its lockRecord() later.
    if (dbf_->lockRecord(recno) == platform::LockResult::Granted) lockedRecords_.insert(recno);
  }
  std::vector<bool> updated(indexes_.size(), true);
  Status first;
  for (std::size_t i = 0; i < indexes_.size(); ++i) {
    OpenIndex& ix = indexes_[i];
    Status s = ix.file->insert(keys[i], recno);
    if (s.code() == Status::Code::Corrupt) s = rebuildInPlace(ix);  // from the table, which holds the record
    if (!s) {
      updated[i] = false;
      if (first.isOk()) first = s;
    }
  }
  if (!first) {
    // The record is in the table but not in every index. Marked deleted, it is hidden
    // everywhere, instead of standing as a record that some order misses, and the next
    // reorganisation removes it.
    bytes[0] = '*';
    (void)dbf_->writeRecord(recno, bytes);
  }
  Status end = endTableChange(updated);
  if (first.isOk() && !end) {
    bytes[0] = '*';  // reported as failed: not left behind as if it had been stored
    (void)dbf_->writeRecord(recno, bytes);
  }
  adopt(recno, std::move(bytes));
  bof_ = false;
  if (!first) return first;
  if (!end) return end;
  return afterMove();
}

Status WorkArea::storeMark(char mark) {
  ChangeGuard guard(*this);
  if (!guard.status()) return guard.status();
  if (journal_) txnRecords_.insert(recno_);
  if (Status s = beginTableChange(); !s) return s;
  batch_.clear();
  buffer_[0] = mark;
  if (Status s = dbf_->writeRecord(recno_, buffer_); !s) {
    (void)endTableChange(std::vector<bool>(indexes_.size(), false));
    return s;
  }
  return endTableChange(std::vector<bool>(indexes_.size(), true));
}

Status WorkArea::markDeleted() {
  if (readOnly()) return Status::invalid("table " + dbfPath() + " is open read-only");
  if (eof_) return Status::invalid(alias_ + ": no current record to delete");
  if (Status s = flushIfDirty(); !s) return s;
  return notStored(storeMark('*'));
}

Status WorkArea::recall() {
  if (readOnly()) return Status::invalid("table " + dbfPath() + " is open read-only");
  if (eof_) return Status::invalid(alias_ + ": no current record to recall");
  if (Status s = flushIfDirty(); !s) return s;
  return notStored(storeMark(' '));
}

// --- locks ----------------------------------------------------------------------------------

Status WorkArea::lockRecord() {
  if (eof_) return Status::invalid(alias_ + ": no current record to lock");
  if (!shared_ || fileLocked_ || lockedRecords_.count(recno_)) {
    return dirty_ ? Status::success() : reread();
  }
  if (Status s = lockStatus(dbf_->lockRecord(recno_), "record " + std::to_string(recno_) + " of " + dbfPath()); !s)
    return serverLost(std::move(s), "");
  lockedRecords_.insert(recno_);
  return dirty_ ? Status::success() : reread();
}

Status WorkArea::unlockRecord() {
  // A transaction keeps the records it changed, and the append lock, until its end.
  if (journal_) {
    if (!txnRecords_.count(recno_) && lockedRecords_.erase(recno_) && !fileLocked_) dbf_->unlockRecord(recno_);
    return Status::success();
  }
  if (lockedRecords_.erase(recno_) && !fileLocked_) dbf_->unlockRecord(recno_);
  if (appendLocked_) {
    dbf_->unlockAppend();
    appendLocked_ = false;
  }
  return Status::success();
}

bool WorkArea::recordLocked(std::uint32_t recno) const {
  return !shared_ || fileLocked_ || lockedRecords_.count(recno) > 0;
}

Status WorkArea::lockFile() {
  if (!shared_ || fileLocked_) return Status::success();
  if (Status s = lockStatus(dbf_->lockFile(), "table " + dbfPath()); !s) return s;
  fileLocked_ = true;
  return Status::success();
}

void WorkArea::unlockAll() {
  if (!shared_) return;
  if (journal_) {
    // A transaction keeps its records, its append lock and a file lock until its end.
    if (fileLocked_) return;
    for (auto it = lockedRecords_.begin(); it != lockedRecords_.end();) {
      if (txnRecords_.count(*it)) {
        ++it;
        continue;
      }
      dbf_->unlockRecord(*it);
      it = lockedRecords_.erase(it);
    }
    return;
  }
  if (fileLocked_) {
    dbf_->unlockFile();  // the range holds this station's record lock bytes too
    fileLocked_ = false;
  } else {
    for (auto r : lockedRecords_) dbf_->unlockRecord(r);
  }
  lockedRecords_.clear();
  if (appendLocked_) {
    dbf_->unlockAppend();
    appendLocked_ = false;
  }
}

Status WorkArea::scanVisible(const std::function<bool(std::uint32_t, const values::FieldSource&)>& each) {
  if (Status s = flushIfDirty(); !s) return s;
  std::uint32_t count = 0;
  if (Status s = dbf_->recordCount(&count); !s) return s;
  RecordSource src(*this);
  std::string bytes;
  BulkReader reader(*dbf_);
  for (std::uint32_t r = 1; r <= count; ++r) {
    if (Status s = reader.read(r, &bytes); !s) return s;
    if (!visibleBytes(bytes)) continue;
    src.point(&bytes);
    if (!each(r, src)) break;
  }
  return Status::success();
}

// --- filter -------------------------------------------------------------------------------

void WorkArea::setFilter(std::function<bool(const values::FieldSource&)> keep) { filter_ = std::move(keep); }

bool WorkArea::visibleBytes(const std::string& bytes) const {
  if (!undeleted(bytes)) return false;
  if (!filter_) return true;
  RecordSource record(*this);
  record.point(&bytes);
  return filter_(record);
}

// --- relations ------------------------------------------------------------------------------

Status WorkArea::setRelation(WorkArea* child, std::string_view expression) {
  if (!child || child == this) return Status::invalid(alias_ + ": a relation needs another work area");
  if (child->order() == 0) return Status::invalid(child->alias() + ": a related table needs an index");
  std::vector<std::string> known;
  for (const auto& f : fields()) known.push_back(f.name);
  std::string error;
  auto expr = values::Expression::compile(expression, &error, &known);
  if (!expr) return Status::invalid("relation of " + alias_ + ": " + error);
  relations_.push_back({child, *expr});
  return afterMove();
}

void WorkArea::clearRelations() { relations_.clear(); }

}  // namespace kv::table
