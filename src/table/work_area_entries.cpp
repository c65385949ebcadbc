// The entries of the order, for a pass that reads its records itself (see entriesAhead in
// work_area.h).
//
// Why: a long pass in index order through skip() copies each record into a batch, then into the
// area's buffer, then into the pass's own memory, and decides visibility on the way, all on one
// thread. A pass that makes its rows in several jobs needs only the record numbers in order from
// the area: the jobs read the records straight into their own buffers, several at once.
//
// Coherence: the entries of a run are read under one read hold of the controlling index, as a
// batch is; the records are read after them, each whole (a record read is one copy of its bytes,
// and the engine writes a record in one write), so a run shows what a one-by-one pass reading
// the same records a moment later shows. The count the records are checked against is read
// after the entries too: in shared use it only grows, and a record it counts is complete.
//
// What jobs reading at once must not meet: a read that goes to the file may grow the table
// file's mapping (moving it), and a count read may change the count the reads check against.
// So the entries of the next run are taken from the index alone (no rebuild of a damaged index,
// which reads the table, while jobs read), and the count and the records outside the mapping
// (a network file system, a file grown since it was mapped) are read while no job reads: such a
// run's records are then all read here, together (readRuns), and the jobs read none.
#include <algorithm>

#include "table/work_area.h"
#include "table/work_area_read_hold.h"

namespace kv::table {

Status WorkArea::entriesAhead(bool first, std::size_t n, bool repair, std::vector<std::uint32_t>* recnos, bool* end) {
  recnos->clear();
  *end = true;
  if (order_ == 0) return Status::invalid(alias_ + ": entries in order need an index order");
  if (first) {
    entryRecno_ = 0;
    if (Status s = flushIfDirty(); !s) return s;
    if (eof_) return Status::success();
  } else if (entryRecno_ == 0) {
    return Status::success();
  }
  auto& ix = indexes_[static_cast<std::size_t>(order_ - 1)];
  const auto op = [&]() -> Status {
    recnos->clear();
    *end = true;
    ReadHold hold(*this);
    if (Status h = hold.status(); !h) return h;
    IndexFile::Cursor& cursor = *ix.cursor;
    if (cursor.stale()) {
      if (Status r = indexStatus(ix, cursor.revalidate(true)); !r) return r;
    }
    if (first) {
      // The run begins at the current record's entry (or, when its key changed meanwhile, the
      // first entry after where it stood).
      bool exact = false;
      if (Status r = syncCursor(ix, &exact); !r) return r;
    } else if (cursor.onEntry() && cursor.recno() == entryRecno_ && cursor.key() == entryKey_) {
      if (Status r = indexStatus(ix, cursor.next()); !r) return r;
    } else {
      // Not where the last run ended (an index rebuilt, a failed run): found again by that entry.
      bool found = false;
      if (Status r = indexStatus(ix, cursor.seekExact(entryKey_, entryRecno_, &found)); !r) return r;
      if (found) {
        if (Status r = indexStatus(ix, cursor.next()); !r) return r;
      }
    }
    bufferAtCursor_ = false;  // the cursor leaves the buffer's entry
    for (std::size_t taken = 0; cursor.onEntry();) {
      recnos->push_back(cursor.recno());
      if (++taken == n) break;
      if (Status m = indexStatus(ix, cursor.next()); !m) return m;
    }
    *end = !cursor.onEntry();
    return Status::success();
  };
  Status s = repair ? repairing(op) : op();
  if (!s) {
    // The position stays where the last run ended, for the call that tries again.
    recnos->clear();
    *end = true;
    return s;
  }
  if (*end) {
    entryRecno_ = 0;
  } else {
    entryKey_.assign(ix.cursor->key());
    entryRecno_ = ix.cursor->recno();
  }
  return s;
}

Status WorkArea::entryRecords(std::vector<std::uint32_t>* recnos, std::string* records) {
  records->clear();
  if (recnos->empty()) return Status::success();
  ReadHold hold(*this);
  std::uint32_t count = 0;
  if (Status c = hold.recordCount(&count); !c) return c;
  std::erase_if(*recnos, [&](std::uint32_t r) { return r > count; });
  platform::File& table = *dbf_->fileSlot();
  const std::size_t length = dbf_->recordLength();
  if (std::all_of(recnos->begin(), recnos->end(),
                  [&](std::uint32_t r) { return table.mapped(dbf_->recordOffset(r), length); }))
    return Status::success();
  // Runs of consecutive records, read together.
  std::vector<DbfFile::RecordRun> runs;
  for (std::uint32_t r : *recnos) {
    if (!runs.empty() && runs.back().first + runs.back().n == r) ++runs.back().n;
    else runs.push_back({r, 1, {}, {}});
  }
  if (Status r = dbf_->readRuns(runs); !r) return r;
  records->reserve(recnos->size() * length);
  for (const DbfFile::RecordRun& run : runs) {
    if (!run.status) return run.status;
    *records += run.bytes;
  }
  return Status::success();
}

}  // namespace kv::table
