// Bulk build of an index file (IndexFile::build) and the loader that gathers its entries.
//
// Memory: a build's memory does not grow with its table. The loader holds at most `budget` bytes
// of entries together with their sort items (a batch); when a batch is full it is sorted and
// written to a spill file as one sorted run, and the next batch reuses the memory. build() then
// merges the runs into the pages it writes, reading each run through a buffer of its own (256 KiB,
// half the budget for all of them at most); past as many runs as half the budget has buffers for
// (64 at the default budget, a table of some thirty million records) groups of runs are first
// merged into longer runs in the same spill file, so the buffers stay within the budget too. A table whose entries fit
// one batch is sorted in memory and never touches a spill file. Either way the entries come out in (key, recno) order
// with exact duplicates once, and the pages are the same.
//
// The spill file: one per loader, created beside the index it is for (the folder the index is
// written to has room for what is about to become the index) under a name no other loader
// takes ("<index>.srt" and a random tag), and removed again at once while it stays open, so that
// no way out, a killed program included, leaves it behind; where the file system cannot remove
// an open file it is removed when the loader goes. Its contents matter only to the loader that
// wrote them: nothing in it is synced.
//
// Writing: see the note at the top of index_build.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "table/index_file.h"
#include "table/status.h"

namespace kv::table {

// Collects entries for IndexFile::build: key + big-endian recno, packed, sorted in batches.
class IndexFile::BulkLoader {
 public:
  static constexpr std::size_t kDefaultBudget = std::size_t(32) << 20;

  // Keeps every entry in memory, however many (no spill file): for builds known to be small and
  // for comparing with a spilled build.
  explicit BulkLoader(int keyWidth);
  // Spills sorted runs to a temporary file beside indexPath whenever budget bytes are taken.
  BulkLoader(int keyWidth, platform::FileSystem& fs, std::string indexPath, std::size_t budget = kDefaultBudget);
  ~BulkLoader();
  BulkLoader(BulkLoader&&) noexcept;
  BulkLoader& operator=(BulkLoader&&) = delete;
  BulkLoader(const BulkLoader&) = delete;
  BulkLoader& operator=(const BulkLoader&) = delete;

  // What one entry of keyWidth takes of a budget (the entry and its sort item): loaders given
  // budgets in proportion to it take the same number of entries per batch, so that the batches
  // of the loaders of one pass over a table fill, and are sorted, at the same record.
  static std::size_t bytesPerEntry(int keyWidth) { return std::size_t(keyWidth) + 4 + sizeof(SortItem); }

  // Each batch is sorted by several jobs at once (platform/parallel.h) rather than on the
  // calling thread alone.
  void sortTogether() { sortTogether_ = true; }

  // Room for this many entries at once (never more than a batch).
  void reserve(std::size_t entries);
  // Adds one entry; a key that is not keyWidth bytes makes build() fail with Invalid (nothing
  // else is added then). IoError naming the spill file when a run cannot be written.
  Status add(std::string_view key, std::uint32_t recno);
  std::size_t size() const { return count_; }
  // Sorted runs written to the spill file so far.
  std::size_t spilledRuns() const { return runs_.size(); }

 private:
  friend class IndexFile;
  struct Run {
    std::uint64_t offset;
    std::uint64_t entries;
  };
  // An entry of the batch with its first 24 bytes as big-endian words, so that most compares
  // need not reach into the entry itself (a key's first 24 bytes mostly tell it from others).
  static constexpr std::size_t kSortWords = 3;
  struct SortItem {
    std::array<std::uint64_t, kSortWords> words;
    const char* entry;
  };
  using Sink = std::function<Status(const char* entry)>;

  // Sorts the batch and writes it to the spill file as one more run.
  Status spillBatch();
  // After the last add: the last batch sorted (and spilled, when there are runs already), and the
  // runs merged down to as many as can be merged at once.
  Status finish();
  // Every entry in order, exact duplicates once (after finish()).
  Status forEach(const Sink& sink);
  // Merges runs [from, to) into sink, dropping exact duplicates.
  Status merge(std::size_t from, std::size_t to, const Sink& sink);
  Status spillWrite(std::string_view bytes);
  Status spillError(const std::string& what) const;
  void sortBatch();
  void release();

  int keyWidth_;
  std::size_t entrySize_;
  std::size_t count_ = 0;
  std::size_t batchEntries_;  // entries per batch (budget / bytes per entry); unlimited in memory
  std::size_t budget_;
  std::vector<char> data_;        // the batch
  std::vector<SortItem> sorted_;  // the batch in order, exact duplicates dropped, after sortBatch()
  platform::FileSystem* fs_ = nullptr;
  std::string indexPath_;
  std::string spillPath_;  // while the name may still be on disk
  std::unique_ptr<platform::File> spill_;
  std::uint64_t spillEnd_ = 0;
  std::vector<Run> runs_;
  std::string badKey_;
  bool bad_ = false;
  bool sortTogether_ = false;
};

}  // namespace kv::table
