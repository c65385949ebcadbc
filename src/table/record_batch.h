// The records of a work area's current batch of reads (see "Reads in batches" in work_area.h):
// records read together, under one read hold, and kept only until the batch ends. A run of
// batches starts small and grows, so that a screen that shows a few rows reads those and a long
// scan soon reads full batches.
//
// The records are kept in one piece of memory in record-number order, each at its place, and
// found by a binary search: a long scan takes hundreds of thousands of records through here, and
// a node and a text of its own for each one was a large part of a report's time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "table/dbf_file.h"
#include "table/status.h"

namespace kv::table {

class RecordBatch {
 public:
  // A batch holds the records of the next entries of the index page at hand (in natural order,
  // of the records that follow), read together: at most this many, and this many bytes.
  static constexpr std::size_t kRecords = 256;
  static constexpr std::size_t kBytes = 64 * 1024;
  // On a network file system, where a batch costs its round trips (the hold's lock, header and
  // unlock, the reads of its records and of its memo texts) whatever its size, a long scan reads
  // up to this many at a time, and a run grows eight times a batch.
  static constexpr std::size_t kRecordsFar = 2048;
  // The first batch of skips after a new read (a positioning call or refresh()) reads this many
  // records; each further batch of the same run twice as many, up to kRecords. A browse
  // refreshes on every key and shows a page of a few rows: it reads what it shows, not a whole
  // leaf's worth of records, while a long scan soon reads full batches.
  static constexpr std::size_t kFirst = 8;

  // Replaces the batch by the records of recnos read from dbf (those past the count left out).
  Status read(DbfFile& dbf, std::vector<std::uint32_t> recnos);

  // The record's bytes when the batch holds it ("" otherwise: a record is never empty).
  std::string_view find(std::uint32_t recno) const {
    const auto it = std::lower_bound(recnos_.begin(), recnos_.end(), recno);
    if (it == recnos_.end() || *it != recno) return {};
    const auto at = static_cast<std::size_t>(it - recnos_.begin());
    return std::string_view(bytes_).substr(at * length_, length_);
  }
  bool holds(std::uint32_t recno) const { return std::binary_search(recnos_.begin(), recnos_.end(), recno); }
  bool empty() const { return recnos_.empty(); }
  // Ends the batch (this station's own change, a new position): the next read goes to the file.
  void clear() {
    recnos_.clear();
    bytes_.clear();
    memos_.clear();
  }
  // Ends the batch and the run: the next batch is a first one again.
  void restart() {
    clear();
    askedFields_.clear();
    ahead_ = kFirst;
  }

  // Memo texts of the batch's records, by first block: a list that shows a memo field reads the
  // texts of a whole batch together. A text is never rewritten in place (memo_file.h), so the
  // text at a block a record of the batch points at is that record's text. The first text of a
  // field asked for in a run of batches is read alone (a screen that shows one record's memo
  // reads that one); from the second on, the texts of that field for every record of the batch.
  const std::string* memo(std::uint32_t block) const {
    auto it = memos_.find(block);
    return it == memos_.end() ? nullptr : &it->second;
  }
  // Whether a text of field was asked for before in this run (and notes that it now was).
  bool askedBefore(int field) const { return !askedFields_.insert(field).second; }
  void keepMemo(std::uint32_t block, std::string text) const { memos_[block] = std::move(text); }
  // Calls visit(bytes) for every record of the batch, for the blocks its memo fields point at.
  template <typename Visit>
  void forEachRecord(Visit visit) const {
    for (std::size_t i = 0; i < recnos_.size(); ++i) visit(std::string_view(bytes_).substr(i * length_, length_));
  }
  // The records the next batch of skips reads, and the growth after one of them.
  std::size_t ahead() const { return ahead_; }
  void grow(bool far) { ahead_ = far ? std::min(ahead_ * 8, kRecordsFar) : std::min(ahead_ * 2, kRecords); }

 private:
  std::vector<std::uint32_t> recnos_;  // in order; record i's bytes at i * length_ in bytes_
  std::string bytes_;
  std::size_t length_ = 0;
  std::size_t ahead_ = kFirst;
  // Filled as texts are asked for; part of what the batch holds, not of what it is.
  mutable std::unordered_map<std::uint32_t, std::string> memos_;
  mutable std::set<int> askedFields_;
};

}  // namespace kv::table
