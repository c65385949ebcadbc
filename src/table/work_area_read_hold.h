// WorkArea::ReadHold, the read hold of one operation on a work area: for the area's own source
// files only (the moves and the entries of an order), not part of its interface.
#pragma once

#include <cstdint>
#include <span>

#include "table/index_file.h"
#include "table/work_area.h"

namespace kv::table {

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
  // alongside: pages of the controlling index the operation is about to need, read with the
  // header (IndexFile::beginRead).
  Status take(std::span<const std::uint32_t> alongside = {}) {
    if (taken_) return status_;
    taken_ = true;
    if (area_.indexes_.empty()) return status_;  // nothing guards a table without an open index
    IndexFile* f = area_.indexes_[area_.order_ > 0 ? static_cast<std::size_t>(area_.order_ - 1) : 0].file.get();
    status_ = f->beginRead(area_.order_ > 0 ? alongside : std::span<const std::uint32_t>());
    if (status_) file_ = f;
    return status_;
  }
  // Taken at once (for the positioning calls, which always read from the files).
  Status status() { return take(); }
  // The table's record count, from its header, read once in the hold: inside it no change of the
  // table through the engine is in flight, so the count stays what it was (and on a network file
  // system every read of the header is a round trip).
  Status recordCount(std::uint32_t* out) {
    if (Status s = take(); !s) return s;
    if (!counted_) {
      if (Status s = area_.dbf_->recordCount(&count_); !s) return s;
      counted_ = true;
    }
    *out = count_;
    return Status::success();
  }

 private:
  WorkArea& area_;
  IndexFile* file_ = nullptr;
  bool taken_ = false;
  Status status_;
  bool counted_ = false;
  std::uint32_t count_ = 0;
};

}  // namespace kv::table
