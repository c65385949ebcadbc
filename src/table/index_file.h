// Index files (".kvx"): a B+tree of fixed-width keys and 32-bit record numbers in 4096-byte pages,
// shared between stations through file locks. Entries are ordered by (key, recno), keys compared
// bytewise; duplicate keys are allowed, a (key, recno) pair is stored at most once. The file holds
// its key expression text and a change counter that moves on every modification, so every open
// notices what another open (in this or another process) changed. It also holds the state of its
// table that its entries reflect (TableState) and a "table being changed" mark, so that an index
// left behind by a change of its table (an interrupted one, or one by another program) is found.
// Layout and locking: see the note at the top of index_file.cpp.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/file.h"
#include "table/index_page.h"
#include "table/status.h"

namespace kv::table {

// What an index remembers of its table: the record count in the table's header and a stamp of
// the table's contents (DbfFile::state), as they stood when the entries last matched the table.
struct TableState {
  std::uint32_t records = 0;
  std::uint64_t stamp = 0;
  bool operator==(const TableState& o) const { return records == o.records && stamp == o.stamp; }
  bool operator!=(const TableState& o) const { return !(*this == o); }
};

class IndexFile {
 public:
  // How the index stands to its table (matchTable).
  enum class TableMatch {
    Agrees,       // the mark is clear and the remembered state is the table's
    InFlight,     // a live open is changing the table: tableState() may lag behind it
    Interrupted,  // an open died between marking and clearing: rebuild from the table
    Behind,       // the mark is clear but the table is in another state: rebuild from the table
  };
  static constexpr int kMaxKeyWidth = 1024;
  static constexpr std::size_t kMaxExpression = 1024;

  class Cursor;
  class BulkLoader;

  // Besides what each contract names, every operation that touches the file may give Busy (another
  // open held the tree lock past the lock wait; nothing changed), IoError, or Corrupt (damage found,
  // or an open died in the middle of a change): a Corrupt index is rebuilt from its table.

  // Creates (replacing) an empty, synced index. Invalid for a key width outside 1..kMaxKeyWidth or
  // an expression longer than kMaxExpression; IoError naming the file when it cannot be written.
  // Unseen: the file is a new one under a name no other open uses (built, then renamed over the
  // real one): nothing is synced until its build, which syncs once, at its end, since no reader
  // can meet the file half written (a crash leaves it as a leftover of the copy names).
  enum class Visibility { Shared, Unseen };
  static Status create(platform::FileSystem& fs, const std::string& path, std::string_view expression, int keyWidth,
                       std::unique_ptr<IndexFile>* out, Visibility visibility = Visibility::Shared);
  // Opens an existing index for reading and writing. A truncated, corrupt or crash-damaged file
  // (see "dirty" in index_file.cpp), or one of version 1, gives Corrupt naming the file: rebuild it
  // from its table. Whether it matches its table is matchTable()'s question.
  static Status open(platform::FileSystem& fs, const std::string& path, std::unique_ptr<IndexFile>* out);
  // Opens an existing index for reading only, as open() checks it: the file is opened read-only
  // and only shared locks are taken, so a user who may only read the data folder can walk it, and
  // nothing is ever written through it (a change through it fails).
  static Status openForReading(platform::FileSystem& fs, const std::string& path, std::unique_ptr<IndexFile>* out);
  // Both: a folder, device or pipe at path is refused (Invalid naming it) before it is opened.

  // Syncs what this open changed (best effort) and releases its locks.
  ~IndexFile();
  // The file is about to be replaced by a fresh build: the destructor does not sync it (its dirty
  // mark, synced when it was set, stays for a power loss to find).
  void skipCloseSync() { unsynced_ = false; }
  IndexFile(const IndexFile&) = delete;
  IndexFile& operator=(const IndexFile&) = delete;

  const std::string& path() const { return path_; }
  const std::string& expression() const { return expression_; }
  int keyWidth() const { return keyWidth_; }
  // As last read from the file (every operation re-reads it; refresh() forces a read).
  std::uint64_t changeCounter() const;
  std::uint64_t entryCount() const;
  // The table state the entries reflect, as last read from the file.
  TableState tableState() const;
  // Whether the "table being changed" mark is set, as last read from the file.
  bool tableMarkSet() const { return (state_.flags & kvx::kFlagTableChanging) != 0; }
  // Compares the index with its table, whose state now gives, in one step under the tree lock (so
  // that no change by another open falls between reading the header and the table).
  Status matchTable(const std::function<Status(TableState*)>& now, TableMatch* out);

  // Replaces the whole content in one pass: sorts the entries by (key, recno), drops exact
  // duplicates, writes the pages bottom-up in large sequential writes, and syncs (index_build.h). Invalid when a
  // key is not keyWidth() bytes (the file is then unchanged).
  // table: the state of the table the entries were read from, stored in the header. The build
  // clears the "table being changed" mark unless this open or another live one has a change of the
  // table in flight (then the one that ends last clears it). With ifCounter (not 0) the build is
  // made only while changeCounter() is still ifCounter (as read before the entries were read from
  // the table); otherwise nothing is written and *raced is set: another open changed the index
  // meanwhile, and entries read before its change could undo it, so read them again.
  Status build(std::vector<std::pair<std::string, std::uint32_t>> entries, TableState table = {});
  Status build(BulkLoader&& loader, TableState table = {}, std::uint64_t ifCounter = 0, bool* raced = nullptr);
  BulkLoader loader() const;  // an empty loader for this index's key width, all in memory

  // Adds (key, recno); ok without change when the pair is already there. Invalid when the key is
  // not keyWidth() bytes.
  Status insert(std::string_view key, std::uint32_t recno);
  // insert() for many pairs as one modification: one lock and one header read, and each page they
  // change written once, at the end, with neighbouring pages in one write. Another open sees none
  // of the pairs or all of them.
  Status insertMany(const std::vector<std::pair<std::string, std::uint32_t>>& entries);
  // Removes exactly (key, recno); NotFound (and no change) when the pair is absent.
  Status remove(std::string_view key, std::uint32_t recno);
  // Moves recno from oldKey to newKey in one modification, so no other open ever sees the record
  // missing. NotFound (and no change) when (oldKey, recno) is absent.
  Status update(std::string_view oldKey, std::string_view newKey, std::uint32_t recno);

  // A change of the table through this index (see "table state" in index_file.cpp):
  // beginTableChange() before the table changes sets the mark (synced with the dirty mark when the
  // file was clean) and holds the change lock shared; endTableChange() after the table changed and
  // this index was updated gives the lock up and, when no other open has a change in flight, clears
  // the mark and stores the table's state as now gives it (called under the tree lock). An index
  // whose update failed gives its part up with abandonTableChange(): the mark stays for the next
  // open to rebuild. A second begin before the end keeps the one share (and the mark, which no
  // other open clears while the share is held).
  Status beginTableChange();
  Status endTableChange(const std::function<Status(TableState*)>& now);
  void abandonTableChange();

  // Re-reads the header and drops cached pages.
  Status refresh();
  // Reads the pages of the file into the cache (as many as the cache limit keeps) in large reads
  // sent together (File::readMany), checking each as a read of it would: for a walk over the whole
  // index (the file check), which then costs a few round trips instead of one a page. A page that
  // does not check out is left for its own read to report. Inside a read hold (or in exclusive
  // use), so that the pages are of the moment the header was read.
  Status loadPages();

  // Shared use (the default): another open may change the file, so every operation takes the tree
  // lock and checks the header (see the note at the top of index_file.cpp). Exclusive use
  // (setShared(false), for an index of a table open exclusively, so that no other open of it can
  // exist): no locks, the header as this open last wrote it, the cache trusted.
  void setShared(bool shared) {
    shared_ = shared;
    file_->mayCacheReads(!shared);
  }
  // A read hold: from beginRead() to endRead() this open holds the tree lock shared, having checked
  // the header once, and no change of the table through the engine is in flight (beginRead waits,
  // up to the lock wait, while another open's change of the table is: it gives Busy after that).
  // Cursor moves inside the hold take no lock and read no header; so every page and every record
  // of the table read inside it belong to one state of the files (see "read holds" in
  // index_file.cpp). Holds nest; no change may be made inside one. Nothing to hold in exclusive use.
  // alongside: pages the reader is about to need (the next leaves of a scan, Cursor::pagesAhead),
  // read together with the header (File::readMany, neighbours in one read: on a network file
  // system in the same round trip); those in the cache already are not read again.
  Status beginRead(std::span<const std::uint32_t> alongside = {});
  void endRead();
  // Makes every change so far durable and clears the file's dirty mark.
  Status sync();
  // The file underneath, for a transaction's journal to wrap (rollback_journal.h).
  std::unique_ptr<platform::File>& fileSlot() { return file_; }

  // The pages an insert of (key, recno) writes, as far as they are known beforehand. For a
  // transaction's journal, which then takes their old bytes in one go instead of one page at a
  // time. Changes nothing.
  struct InsertPages {
    std::uint32_t leaf = 0;  // the leaf the entry goes into; the header (page 0) is written too
    int room = 0;            // how many more entries that leaf takes before it splits
    // What a split of the leaf writes besides: the path from the root to it, its next neighbour
    // (a split links a new leaf in before it) and the head of the free list.
    std::vector<std::uint32_t> onSplit;
  };
  // Those of each of entries (key, recno), under one lock and one header read.
  Status pagesOf(const std::vector<std::pair<std::string, std::uint32_t>>& entries, std::vector<InsertPages>* out);

  // A new cursor, at eof (not on an entry).
  Cursor cursor();

  // Pages kept in memory between operations (default 16384, 64 MiB); past the limit the pages least
  // recently used give way, one for each page read; the cache is emptied whenever another open
  // changed the file.
  void setCacheLimit(std::size_t pages) {
    cacheLimit_ = pages ? pages : 1;
    dropCache();
  }
  // How long an operation retries while another open holds the tree lock before it gives Busy
  // (default 2 s; zero: one try). Another open holds it only for the length of one operation.
  void setLockWait(std::chrono::microseconds wait) { lockWait_ = wait; }
  // The clock those retries pause and measure by, and that stamps the change counter: the
  // station's (the work area gives its engine's); the system's until one is given.
  void setClock(platform::Clock& clock) { clock_ = &clock; }

 private:
  struct PathStep {
    std::uint32_t page;
    int child;
  };
  using PagePtr = std::shared_ptr<kvx::Page>;
  struct Change {
    bool started = false;
  };
  // Holds the tree lock for one operation; status() tells whether it was had.
  class Guard {
   public:
    Guard(IndexFile* ix, bool exclusive) : ix_(ix), status_(ix->lockTree(exclusive)) {}
    ~Guard() {
      if (status_.isOk()) ix_->unlockTree();
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    const Status& status() const { return status_; }

   private:
    IndexFile* ix_;
    Status status_;
  };

  IndexFile(std::string path, std::unique_ptr<platform::File> file, int keyWidth);
  static Status openAs(platform::FileSystem& fs, const std::string& path, bool readOnly,
                       std::unique_ptr<IndexFile>* out);

  bool lockNeeded() const;
  Status lockTree(bool exclusive);
  void unlockTree();
  // At the start of every operation: reads the header state (readHeader) unless a read hold or
  // exclusive use makes that needless.
  Status checkHeader();
  Status readHeader(std::span<const std::uint32_t> alongside = {});
  Status readPage(std::uint32_t pno, PagePtr* out);
  // The page when the cache holds it (of state_.counter), without any file access; null otherwise.
  const kvx::Page* cachedPage(std::uint32_t pno) const {
    return pno != 0 && pno < cache_.size() && cache_[pno] ? cache_[pno].get() : nullptr;
  }
  Status readLeaf(std::uint32_t pno, PagePtr* out);
  Status crossTo(std::uint32_t pno, const char* from, bool forward, PagePtr* out);
  Status writePage(std::uint32_t pno, kvx::Page& page);
  void dropCache();
  void remember(std::uint32_t pno, const PagePtr& page);
  Status corrupt(const std::string& why) const;
  Status ioError(const std::string& why) const;

  // Descends to the leaf whose range holds target (entrySize bytes); fills path when given.
  Status descend(const char* target, std::vector<PathStep>* path, std::uint32_t* leafPno, PagePtr* leaf);
  Status edgeLeaf(bool rightmost, std::uint32_t* leafPno, PagePtr* leaf);
  // From the root to a leaf: towards target, or along the leftmost (rightmost) children.
  Status walkDown(const char* target, bool rightmost, std::vector<PathStep>* path, std::uint32_t* leafPno,
                  PagePtr* leaf);

  Status beginChange(Change& c);
  Status finishChange(Change& c);
  Status insertLocked(Change& c, const char* entry);
  Status removeLocked(Change& c, const char* entry, bool* found);
  Status allocPage(std::uint32_t* pno);
  Status freePage(std::uint32_t pno);
  Status insertSeparator(std::vector<PathStep>& path, int level, const char* sep, std::uint32_t child);
  Status removeChild(std::vector<PathStep>& path, int level);
  Status writeState(const kvx::HeaderState& s);
  Status encodeEntry(std::string_view key, std::uint32_t recno, std::string* out) const;

  std::string path_;
  std::unique_ptr<platform::File> file_;
  std::string expression_;
  int keyWidth_;
  kvx::Geometry geo_;
  kvx::HeaderState state_;                // as last read, or as being changed under the exclusive lock
  std::vector<PagePtr> cache_;            // by page number; belongs to state_.counter
  std::vector<std::uint8_t> referenced_;  // by page number: used since the clock hand last passed
  std::vector<std::uint32_t> resident_;   // the cached page numbers, in the clock's order
  std::size_t hand_ = 0;
  std::size_t cacheLimit_ = 16384;
  // While insertMany runs: the pages written so far, by number, waiting for its end (unsealed).
  std::unique_ptr<std::map<std::uint32_t, kvx::Page>> deferred_;
  bool shared_ = true;
  int readHeld_ = 0;  // depth of read holds
  std::chrono::microseconds lockWait_ = std::chrono::seconds(2);
  platform::Clock* clock_ = &platform::systemClock();
  bool unsynced_ = false;    // this open changed the file since its last sync
  bool unseen_ = false;      // created Unseen and not built yet
  bool changeHeld_ = false;  // this open holds the change lock shared (its table change in flight)

  friend class Cursor;
};

}  // namespace kv::table

// The cursor over the entries (IndexFile::cursor() gives one by value).
#include "table/index_cursor.h"
