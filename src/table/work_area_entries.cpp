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
// the same records a moment later shows. Where a record lies outside the table file's mapping
// (a network file system, a file grown since it was mapped, a table inside a transaction), a
// read of it would go to the file and may grow the mapping, which other jobs' copies must not
// meet: the run's records are then all read here, under the hold, together (readRuns).
#include <algorithm>

#include "table/work_area.h"

namespace kv::table {

Status WorkArea::entriesAhead(bool first, std::size_t n, std::vector<std::uint32_t>* recnos, std::string* records,
                              bool* end) {
  recnos->clear();
  records->clear();
  *end = true;
  if (order_ == 0) return Status::invalid(alias_ + ": entries in order need an index order");
  if (first) {
    if (Status s = flushIfDirty(); !s) return s;
    if (eof_) {
      entryRecno_ = 0;
      return Status::success();
    }
  } else if (entryRecno_ == 0) {
    return Status::success();
  }
  auto& ix = indexes_[static_cast<std::size_t>(order_ - 1)];
  Status s = repairing([&]() -> Status {
    recnos->clear();
    IndexFile& file = *ix.file;
    if (Status h = file.beginRead(); !h) return h;
    struct Release {
      IndexFile& f;
      ~Release() { f.endRead(); }
    } release{file};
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
      // Not where the last run ended (an index rebuilt meanwhile): found again by that entry.
      bool found = false;
      if (Status r = indexStatus(ix, cursor.seekExact(entryKey_, entryRecno_, &found)); !r) return r;
      if (found) {
        if (Status r = indexStatus(ix, cursor.next()); !r) return r;
      }
    }
    bufferAtCursor_ = false;  // the cursor leaves the buffer's entry
    std::uint32_t count = 0;
    if (Status c = dbf_->recordCount(&count); !c) return c;
    for (std::size_t taken = 0; cursor.onEntry();) {
      if (cursor.recno() <= count) recnos->push_back(cursor.recno());
      if (++taken == n) break;
      if (Status m = indexStatus(ix, cursor.next()); !m) return m;
    }
    *end = !cursor.onEntry();
    if (!*end) {
      entryKey_.assign(cursor.key());
      entryRecno_ = cursor.recno();
    }
    platform::File& table = *dbf_->fileSlot();
    const std::size_t length = dbf_->recordLength();
    const bool mapped = std::all_of(recnos->begin(), recnos->end(),
                                    [&](std::uint32_t r) { return table.mapped(dbf_->recordOffset(r), length); });
    if (mapped) return Status::success();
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
  });
  if (!s) {
    recnos->clear();
    records->clear();
    *end = true;
  }
  if (*end) entryRecno_ = 0;
  return s;
}

}  // namespace kv::table
