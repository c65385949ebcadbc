// Index files: a B+tree of (key, recno) entries in 4096-byte pages (layout in index_page.h).
//
// Invariants at rest (no change in progress):
//  - Every leaf except an empty root holds at least one entry; leaves are chained left to right by
//    next/prev links; all leaves are at depth height-1. Interior pages hold child 0 plus n
//    separators with children; a non-root interior page may have 0 separators (one child), the
//    root interior page always has at least one (a root left with one child is collapsed).
//    Removal never rebalances: a page is freed only when it becomes empty. Sequential appends
//    split unevenly so that ascending inserts leave full pages behind.
//  - Freed pages form a list from the header's free head, reused before the file grows.
//  - The change counter grows by one with every modification (never reused: a new file starts
//    from a clock-derived value), so an open that sees an unchanged counter may trust its cache.
//
// Locks (byte-range locks through platform::File, conflicting between any two opens):
//  - presence byte, shared, for the whole life of an open: taken in open()/create(), released by
//    the close of the file in the destructor. open() probes it exclusively to learn whether anybody else
//    has the file open.
//  - tree byte: shared while a cursor move, refresh() or matchTable() reads (Cursor::*, refresh,
//    matchTable) and for a read hold (beginRead to endRead), exclusive while
//    insert/remove/update/build/sync and the table-change marks (beginTableChange,
//    endTableChange) change the file and while open() inspects it (shared for a read-only open;
//    open() reads the header only under it, once, key width and expression included, so it never
//    sees a header half written and needs no second read). Each of these functions takes
//    and releases it within the call (Guard), retrying briefly while another open holds it and
//    then giving Busy; no lock is held between calls (a read hold lasts for one call of the table
//    layer), so a station that stops never blocks the others. Every locked section starts by
//    re-reading the header state (checkHeader) and drops the page cache when the counter moved.
//    In exclusive use (setShared(false): the table is open exclusively, so no other open of this
//    file exists) nothing is locked and the header is not read again: the cache is always right.
//
// Read holds (how a shared reader batches its checks): the table layer reads many records in
// one batch. beginRead() takes the tree lock shared and reads the header once; inside the hold
// the cursor's moves take no lock and read no header, and the pages they read are of that one
// counter (a page is only ever read from the file under the tree lock, so never torn and never of
// a later change). The hold also stands for the table: every change of the table through the
// engine sets the "table being changed" mark (below) under the exclusive tree lock before it
// writes the table and clears it only after, so while a reader holds the lock shared with the
// mark clear, no such change is in flight and none can start: the records it reads from the
// table then are whole, and every change committed before beginRead() is in them. beginRead()
// waits (without holding the lock, since the writer needs it to finish) while another live open's
// change is in flight, up to the lock wait, then gives Busy; a mark whose writer died is no reason
// to wait. The invariant: a page or a record read inside a hold shows the files as they stood at
// one moment after beginRead() began, with no engine write half done. Between holds a reader
// trusts what it read (its cursor's page, the pages in the cache, its batch of records) and
// checks again when it needs the files; changes by others show at its next hold. The pages
// beginRead() reads alongside the header (the leaves a scan goes on into, found through the
// parent page in the cache) are of that moment too, so a batch takes its records across several
// leaves, and a cursor that follows AtHand steps into a cached leaf without the lock: every page
// in the cache belongs to the counter the last header read found. A change by another program, or through an
// index this reader does not have open, is not covered by the mark (it never was).
//  - change byte: shared from beginTableChange() to endTableChange() (held between calls, for the
//    length of one change of the table); probed exclusively, never waited for, by endTableChange,
//    build and matchTable (see "table state" below).
//
// Crash safety: an index can always be rebuilt from its table, so the rule is only that a damaged
// file must never open as valid. Two header flags carry that:
//  - "in progress" is written (with the new counter) before the first page of a modification and
//    cleared in the header write that ends it. Found set by anyone holding the tree lock, it means a
//    writer died half-way (its lock died with it): Corrupt.
//  - "dirty" is set together with it when the file was clean, and synced before any page is
//    written; only sync() clears it, after syncing the pages, under the exclusive lock. Found set
//    by open() while no other open exists, it means the last writer never synced (power loss or
//    crash): Corrupt. While other opens exist, dirty is their normal working state.
// So one fsync marks the start of a run of modifications and sync() ends it with two (pages, then
// the cleared mark); single modifications in between cost a few positioned writes. The destructor
// syncs what this open changed.
// build() writes all pages, syncs, then writes a clean header and syncs again.
// On a shared network file system a station that loses power between its changes and its sync
// while others keep the file open may leave its last changes half-written without a mark (the
// table layer does not sync its record writes either); the others go on with what they read.
//
// Table state: the tree above is only right while it matches its table, and the table changes in
// a separate file, by us (a write of the table is one step, each index's update another) or by
// another program. Two header fields and one flag tie an index to its table:
//  - table count and table stamp (TableState): the table's header record count and a stamp of its
//    contents (DbfFile::state) as they stood when the entries last matched the table. build()
//    stores the state of the table it read; endTableChange() stores the state after a change.
//    matchTable() finding a clear mark and a state other than its table's (Behind) means an index
//    left behind (records appended by another program, a header count changed, another table
//    copied over): the table layer rebuilds it. The stamp only sees what changes the header and
//    the first, middle and last records; a change elsewhere by another program that keeps the
//    count and the header goes unseen.
//  - "table being changed" (flag 4) is set by beginTableChange() before a change of the table
//    (an append, a write, a delete, a replacement) and cleared by endTableChange() only after the
//    table changed and this index was updated; the table layer marks every index of the table
//    before it writes and clears them only after all were updated. Each open whose change is in
//    flight holds the change byte shared from its begin to its end; endTableChange() gives its own
//    share up and clears the mark only when it can then take the byte exclusively (nobody else's
//    change is in flight); otherwise the last one to end clears it. An open whose index update
//    failed gives its share up and leaves the mark (abandonTableChange). The lock dies with its
//    process, so matchTable() tells a live writer's mark (the byte is held: InFlight, the state may
//    lag) from a dead one's (the byte is free: Interrupted, the table and this index may disagree
//    in any way the killed change left them, so the table layer rebuilds the index from the table).
//    Setting the mark also sets the dirty mark (synced when the file was clean), so a writer that
//    dies alone leaves a file open() reports Corrupt (rebuilt as well), and a power loss after the
//    table changed is found the same way. An open that was already running when a writer died goes
//    on trusting the file until its next open (the screens open their indexes again after every
//    change).
//  - matchTable() reads the mark, the stored state and the table's state under the shared tree
//    lock: a writer sets the mark under the exclusive lock before it changes the table and the
//    last one stores the new state under it, so a clear mark read there means the stored state is
//    the one the last change through the engine left, not one a change by another station has
//    overtaken between two reads.
//  - Rebuilding in place (build() on an open file) while other opens change the table: entries
//    read from the table before another open's index update landed would undo that update, so the
//    table layer reads the change counter before it reads the table and build(ifCounter) refuses
//    to write when the counter moved meanwhile (the table layer then reads again). An update that
//    comes after the build finds its entry there or not, and both are right: the table layer puts
//    the new key in when the old one is missing, and insert() of a present pair changes nothing.
//    A build keeps the mark while a change is in flight (this open's or a live other's).
#include "table/index_file.h"

#include <algorithm>
#include <cassert>
#include <chrono>

#include "table/regular_file.h"

namespace kv::table {

using namespace kvx;

namespace {

// Another open holds the tree lock only for the length of one operation; wait for it with a
// short, growing pause, then report Busy so the caller can show a wait.
Status lockWithRetry(platform::File& f, std::uint64_t offset, bool exclusive, std::chrono::microseconds wait,
                     platform::Clock& clock, const std::string& path) {
  const std::int64_t deadline = clock.steadyUs() + wait.count();
  std::int64_t pause = 20;
  for (;;) {
    platform::LockResult r = f.lock(offset, 1, exclusive);
    if (r == platform::LockResult::Granted) return Status::success();
    if (r == platform::LockResult::Error) return Status::ioError(path + ": cannot lock the index file");
    if (clock.steadyUs() >= deadline) return Status::busy(path + ": index file is in use by another station");
    clock.sleepUs(pause);
    pause = std::min<std::int64_t>(pause * 2, 5000);
  }
}

std::uint64_t freshCounter(const platform::Clock& clock) { return std::uint64_t(clock.utcUs()) << 8; }

}  // namespace

IndexFile::IndexFile(std::string path, std::unique_ptr<platform::File> file, int keyWidth)
    : path_(std::move(path)), file_(std::move(file)), keyWidth_(keyWidth), geo_(keyWidth) {}

// The presence lock, and the change lock of a change given up (its mark stays), go with the
// file's close, which releases every lock of the open: an unlock just before it would cost a
// round trip of its own on a network folder.
IndexFile::~IndexFile() {
  if (unsynced_) (void)sync();
}

Status IndexFile::corrupt(const std::string& why) const { return Status::corrupt(path_ + ": " + why); }
Status IndexFile::ioError(const std::string& why) const { return Status::ioError(path_ + ": " + why); }

Status IndexFile::create(platform::FileSystem& fs, const std::string& path, std::string_view expression, int keyWidth,
                         std::unique_ptr<IndexFile>* out, Visibility visibility) {
  if (keyWidth < 1 || keyWidth > kMaxKeyWidth)
    return Status::invalid(path + ": key width " + std::to_string(keyWidth) + " out of range");
  if (expression.size() > kMaxExpression) return Status::invalid(path + ": key expression too long");
  KV_TRY(refuseSpecialFile(fs, path, "index file"));
  std::unique_ptr<platform::File> f;
  if (auto io = fs.open(path, platform::OpenMode::Create, &f); !io) return Status::ioError(io.message);
  std::unique_ptr<IndexFile> ix(new IndexFile(path, std::move(f), keyWidth));
  ix->expression_ = std::string(expression);
  ix->unseen_ = visibility == Visibility::Unseen;
  {
    Guard g(ix.get(), true);
    KV_TRY(g.status());
    HeaderState s;
    s.counter = freshCounter(*ix->clock_);
    s.root = 1;
    s.pageCount = 2;
    s.height = 1;
    std::string img(2 * kPageSize, '\0');
    encodeHeader(img.data(), keyWidth, ix->expression_, s);
    Page leaf{};
    setType(leaf, kLeaf);
    sealPage(leaf, 1);
    std::memcpy(img.data() + kPageSize, leaf.d, kPageSize);
    if (auto io = ix->file_->write(0, img); !io) return ix->ioError(io.message);
    if (auto io = ix->file_->truncate(img.size()); !io) return ix->ioError(io.message);
    if (!ix->unseen_) {
      if (auto io = ix->file_->sync(); !io) return ix->ioError(io.message);
    }
    ix->state_ = s;
    if (ix->file_->lock(kPresenceLock, 1, false) != platform::LockResult::Granted)
      return Status::busy(path + ": index file is in use by another station");
  }
  *out = std::move(ix);
  return Status::success();
}

Status IndexFile::open(platform::FileSystem& fs, const std::string& path, std::unique_ptr<IndexFile>* out) {
  return openAs(fs, path, false, out);
}

Status IndexFile::openForReading(platform::FileSystem& fs, const std::string& path, std::unique_ptr<IndexFile>* out) {
  return openAs(fs, path, true, out);
}

Status IndexFile::openAs(platform::FileSystem& fs, const std::string& path, bool readOnly,
                         std::unique_ptr<IndexFile>* out) {
  KV_TRY(requireRegularFile(fs, path, "index file", path + ": index file not found"));
  std::unique_ptr<platform::File> f;
  const auto mode = readOnly ? platform::OpenMode::ReadOnly : platform::OpenMode::ReadWrite;
  if (auto io = fs.open(path, mode, &f); !io) return Status::ioError(io.message);
  // The header is read once, under the tree lock (its key width and expression then come from
  // that read): a read before the lock could race with a writer and would have to be made again.
  std::unique_ptr<IndexFile> ix(new IndexFile(path, std::move(f), 0));
  {
    // Shared is enough to read the header whole (writers hold the tree lock exclusively), and all
    // a read-only open may take.
    Guard g(ix.get(), !readOnly);
    KV_TRY(g.status());
    Page head;
    std::size_t got = 0;
    if (auto io = ix->file_->read(0, kPageSize, head.d, &got); !io) return Status::ioError(io.message);
    int kw = 0;
    std::string expr;
    HeaderState s;
    if (Status d = decodeHeader(head.d, got, &kw, &expr, &s); !d) return Status::corrupt(path + ": " + d.message());
    ix->keyWidth_ = kw;
    ix->geo_ = Geometry(kw);
    ix->expression_ = std::move(expr);
    std::uint64_t size = 0;
    if (auto io = ix->file_->size(&size); !io) return ix->ioError(io.message);
    if (size < std::uint64_t(s.pageCount) * kPageSize) return ix->corrupt("file truncated");
    platform::LockResult alone =
        readOnly ? ix->file_->test(kPresenceLock, 1, true) : ix->file_->lock(kPresenceLock, 1, true);
    if (alone == platform::LockResult::Error) return ix->ioError("cannot lock the index file");
    if (s.flags & kFlagInProgress) return ix->corrupt("a change was interrupted; the index must be rebuilt");
    if (alone == platform::LockResult::Granted && (s.flags & kFlagDirty))
      return ix->corrupt("not closed cleanly; the index must be rebuilt");
    if (ix->file_->lock(kPresenceLock, 1, false) != platform::LockResult::Granted)
      return Status::busy(path + ": index file is in use by another station");
    ix->state_ = s;
  }
  *out = std::move(ix);
  return Status::success();
}

std::uint64_t IndexFile::changeCounter() const { return state_.counter; }
std::uint64_t IndexFile::entryCount() const { return state_.entryCount; }
TableState IndexFile::tableState() const { return {state_.tableCount, state_.tableStamp}; }

Status IndexFile::matchTable(const std::function<Status(TableState*)>& now, TableMatch* out) {
  // Shared: no other open can set or clear the mark (or store a state) meanwhile, and a writer
  // changes its table only after its mark is set.
  Guard g(this, false);
  KV_TRY(g.status());
  KV_TRY(checkHeader());
  if (state_.flags & kFlagTableChanging) {
    if (changeHeld_) {
      *out = TableMatch::InFlight;
      return Status::success();
    }
    // Whoever set the mark holds the change byte while its change is in flight.
    platform::LockResult writer = file_->lock(kChangeLock, 1, true);
    if (writer == platform::LockResult::Error) return ioError("cannot lock the index file");
    if (writer == platform::LockResult::Granted) file_->unlock(kChangeLock, 1);
    *out = writer == platform::LockResult::Granted ? TableMatch::Interrupted : TableMatch::InFlight;
    return Status::success();
  }
  TableState t;
  KV_TRY(now(&t));
  *out = t == tableState() ? TableMatch::Agrees : TableMatch::Behind;
  return Status::success();
}

// Inside a read hold the hold has the lock (and checked the header); in exclusive use nobody
// else can change the file, so there is nothing to lock.
bool IndexFile::lockNeeded() const { return shared_ && readHeld_ == 0; }

Status IndexFile::lockTree(bool exclusive) {
  assert(!(exclusive && readHeld_ > 0));  // a change is never made inside a read hold
  if (!lockNeeded()) return Status::success();
  return lockWithRetry(*file_, kTreeLock, exclusive, lockWait_, *clock_, path_);
}
void IndexFile::unlockTree() {
  if (lockNeeded()) file_->unlock(kTreeLock, 1);
}

Status IndexFile::beginRead(std::span<const std::uint32_t> alongside) {
  if (!shared_) return Status::success();
  if (readHeld_ > 0) {
    ++readHeld_;
    return Status::success();
  }
  const std::int64_t deadline = clock_->steadyUs() + lockWait_.count();
  std::int64_t pause = 20;
  for (;;) {
    KV_TRY(lockWithRetry(*file_, kTreeLock, false, lockWait_, *clock_, path_));
    // The root as well, when the cache lacks it (a first hold, or one after another open's
    // change): a seek or a cursor finding its place again starts there.
    std::vector<std::uint32_t> pages(alongside.begin(), alongside.end());
    if (state_.root != 0 && !cachedPage(state_.root)) pages.push_back(state_.root);
    Status st = readHeader(pages);
    bool writing = false;
    if (st.isOk() && (state_.flags & kFlagTableChanging) && !changeHeld_) {
      // Whoever set the mark holds the change byte while its change is in flight; a mark nobody
      // holds was left by an open that died (the next open rebuilds): nothing to wait for.
      platform::LockResult writer = file_->lock(kChangeLock, 1, true);
      if (writer == platform::LockResult::Granted) file_->unlock(kChangeLock, 1);
      if (writer == platform::LockResult::Error) st = ioError("cannot lock the index file");
      writing = writer == platform::LockResult::Busy;
    }
    if (st.isOk() && !writing) {
      readHeld_ = 1;
      return Status::success();
    }
    file_->unlock(kTreeLock, 1);
    if (!st.isOk()) return st;
    // Another station is writing a record of the table: its change ends within moments, and
    // it needs the tree lock to end it, so wait without holding it.
    if (clock_->steadyUs() >= deadline) return Status::busy(path_ + ": the table is being changed by another station");
    clock_->sleepUs(pause);
    pause = std::min<std::int64_t>(pause * 2, 2000);
  }
}

void IndexFile::endRead() {
  if (readHeld_ == 0) return;
  if (--readHeld_ == 0) file_->unlock(kTreeLock, 1);
}

void IndexFile::dropCache() {
  cache_.clear();
  referenced_.clear();
  resident_.clear();
  hand_ = 0;
}

// The cache keeps at most cacheLimit_ pages and evicts by the clock: the hand passes over the
// resident pages, clearing the mark of each that was used since it last passed, and evicts the
// first unmarked one. Interior pages, used on every descent, stay; pages of a long scan go.
void IndexFile::remember(std::uint32_t pno, const PagePtr& page) {
  if (cache_.size() <= pno) {
    cache_.resize(std::max<std::size_t>(pno + 1, state_.pageCount));
    referenced_.resize(cache_.size(), 0);
  }
  if (cache_[pno]) {
    cache_[pno] = page;
    referenced_[pno] = 1;
    return;
  }
  if (resident_.size() < cacheLimit_) {
    resident_.push_back(pno);
  } else {
    for (;;) {
      if (hand_ >= resident_.size()) hand_ = 0;
      std::uint32_t victim = resident_[hand_];
      if (referenced_[victim]) {
        referenced_[victim] = 0;
        ++hand_;
        continue;
      }
      cache_[victim].reset();
      resident_[hand_++] = pno;
      break;
    }
  }
  cache_[pno] = page;
  referenced_[pno] = 0;
}

Status IndexFile::checkHeader() {
  if (!lockNeeded()) {
    if (state_.flags & kFlagInProgress) return corrupt("a change was interrupted; the index must be rebuilt");
    return Status::success();
  }
  return readHeader();
}

// The pages read alongside are of the same moment as the header (all under the tree lock this
// open holds shared, or all before any writer's change), so they go into the cache once the
// header is checked, as any page read after it would; one that does not check out is dropped and
// read again when needed (where its fault is reported). Pages next to each other are read in one
// piece: the leaves of a built index lie in key order, so a scan's leaves ahead are one read.
Status IndexFile::readHeader(std::span<const std::uint32_t> alongside) {
  char buf[kStatePrefix];
  std::vector<std::uint32_t> wanted;
  for (std::uint32_t pno : alongside)
    if (pno != 0 && !cachedPage(pno)) wanted.push_back(pno);
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  struct Piece {
    std::uint32_t first, n;
  };
  std::vector<Piece> pieces;
  for (std::uint32_t pno : wanted) {
    if (!pieces.empty() && pieces.back().first + pieces.back().n == pno) ++pieces.back().n;
    else pieces.push_back({pno, 1});
  }
  std::vector<Page> extra(wanted.size());
  std::vector<platform::ReadRequest> reads{{0, kStatePrefix, buf, 0}};
  for (std::size_t i = 0, at = 0; i < pieces.size(); at += pieces[i].n, ++i)
    reads.push_back({std::uint64_t(pieces[i].first) * kPageSize, std::size_t(pieces[i].n) * kPageSize, extra[at].d, 0});
  static_assert(sizeof(Page) == kPageSize, "pages read alongside are read into one array of pages");
  if (auto io = file_->readMany(reads); !io) return ioError(io.message);
  if (reads[0].got < kStatePrefix) return corrupt("header truncated");
  HeaderState s;
  if (Status d = decodeState(buf, &s); !d) {
    dropCache();
    return corrupt(d.message());
  }
  if (s.counter != state_.counter || s.pageCount != state_.pageCount || s.root != state_.root) dropCache();
  state_ = s;
  if (s.flags & kFlagInProgress) return corrupt("a change was interrupted; the index must be rebuilt");
  for (std::size_t i = 0, at = 0; i < pieces.size(); at += pieces[i].n, ++i) {
    for (std::uint32_t k = 0; k < pieces[i].n; ++k) {
      const std::uint32_t pno = pieces[i].first + k;
      if ((std::size_t(k) + 1) * kPageSize > reads[i + 1].got || pno >= state_.pageCount) break;
      if (checkPage(extra[at + k], pno, geo_, state_)) remember(pno, std::make_shared<Page>(extra[at + k]));
    }
  }
  return Status::success();
}

Status IndexFile::readPage(std::uint32_t pno, PagePtr* out) {
  if (pno == 0 || pno >= state_.pageCount) return corrupt("page link " + std::to_string(pno) + " out of range");
  if (pno < cache_.size() && cache_[pno]) {
    referenced_[pno] = 1;
    *out = cache_[pno];
    return Status::success();
  }
  auto p = std::make_shared<Page>();
  std::size_t got = 0;
  if (deferred_) {
    // Written by the running insertMany and dropped from the cache since: the file has it only
    // at the end.
    if (auto it = deferred_->find(pno); it != deferred_->end()) {
      std::memcpy(p->d, it->second.d, kPageSize);
      remember(pno, p);
      *out = std::move(p);
      return Status::success();
    }
  }
  if (auto io = file_->read(std::uint64_t(pno) * kPageSize, kPageSize, p->d, &got); !io) return ioError(io.message);
  if (got < kPageSize) return corrupt("page " + std::to_string(pno) + " beyond the end of the file");
  if (Status c = checkPage(*p, pno, geo_, state_); !c) return corrupt(c.message());
  remember(pno, p);
  *out = std::move(p);
  return Status::success();
}

Status IndexFile::loadPages() {
  constexpr std::size_t kPiecePages = (std::size_t(1) << 20) / kPageSize;  // 1 MiB a read
  const std::uint32_t end =
      static_cast<std::uint32_t>(std::min<std::uint64_t>(state_.pageCount, std::uint64_t(cacheLimit_) + 1));
  // Up to kParallelReads pieces at a time, so that no more than that is held twice at once.
  std::vector<std::string> pieces(platform::kParallelReads);
  std::vector<platform::ReadRequest> reads;
  for (std::uint32_t first = 1; first < end;) {
    reads.clear();
    const std::uint32_t from = first;
    for (std::size_t i = 0; i < pieces.size() && first < end; ++i) {
      const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::size_t>(kPiecePages, end - first));
      pieces[i].resize(std::size_t(n) * kPageSize);
      reads.push_back({std::uint64_t(first) * kPageSize, pieces[i].size(), pieces[i].data(), 0});
      first += n;
    }
    if (auto io = file_->readMany(reads); !io) return ioError(io.message);
    std::uint32_t pno = from;
    for (std::size_t i = 0; i < reads.size(); ++i) {
      for (std::size_t at = 0; at < reads[i].n; at += kPageSize, ++pno) {
        if (at + kPageSize > reads[i].got || (pno < cache_.size() && cache_[pno])) continue;
        auto p = std::make_shared<Page>();
        std::memcpy(p->d, pieces[i].data() + at, kPageSize);
        if (checkPage(*p, pno, geo_, state_)) remember(pno, p);
      }
    }
  }
  return Status::success();
}

Status IndexFile::readLeaf(std::uint32_t pno, PagePtr* out) {
  KV_TRY(readPage(pno, out));
  if (pageType(**out) != kLeaf || pageCount(**out) == 0)
    return corrupt("leaf chain broken at page " + std::to_string(pno));
  return Status::success();
}

// Crossing to a sibling leaf must move strictly along the order; a damaged chain (a loop, a link
// to the wrong leaf) would otherwise make a scan repeat or never end.
Status IndexFile::crossTo(std::uint32_t pno, const char* from, bool forward, PagePtr* out) {
  KV_TRY(readLeaf(pno, out));
  const Page& p = **out;
  int cmp = forward ? std::memcmp(p.d + geo_.leafAt(0), from, geo_.entry)
                    : std::memcmp(p.d + geo_.leafAt(pageCount(p) - 1), from, geo_.entry);
  if (forward ? cmp <= 0 : cmp >= 0) return corrupt("leaf chain out of order at page " + std::to_string(pno));
  return Status::success();
}

Status IndexFile::writePage(std::uint32_t pno, Page& page) {
  if (deferred_) {
    // Sealed once, when insertMany writes it: a leaf many entries go into changes many times.
    std::memcpy((*deferred_)[pno].d, page.d, kPageSize);
    return Status::success();
  }
  sealPage(page, pno);
  if (auto io = file_->write(std::uint64_t(pno) * kPageSize, std::string_view(page.d, kPageSize)); !io)
    return ioError(io.message);
  return Status::success();
}

Status IndexFile::writeState(const HeaderState& s) {
  char buf[kStatePrefix] = {};
  encodeState(buf, s);
  if (auto io = file_->write(kStateAt, std::string_view(buf + kStateAt, kStateSize)); !io) return ioError(io.message);
  return Status::success();
}

Status IndexFile::descend(const char* target, std::vector<PathStep>* path, std::uint32_t* leafPno, PagePtr* leaf) {
  return walkDown(target, false, path, leafPno, leaf);
}

Status IndexFile::edgeLeaf(bool rightmost, std::uint32_t* leafPno, PagePtr* leaf) {
  return walkDown(nullptr, rightmost, nullptr, leafPno, leaf);
}

Status IndexFile::walkDown(const char* target, bool rightmost, std::vector<PathStep>* path, std::uint32_t* leafPno,
                           PagePtr* leaf) {
  std::uint32_t pno = state_.root;
  for (std::uint32_t depth = 0;; ++depth) {
    PagePtr p;
    KV_TRY(readPage(pno, &p));
    if (depth + 1 == state_.height) {
      if (pageType(*p) != kLeaf) return corrupt("page " + std::to_string(pno) + " should be a leaf");
      *leafPno = pno;
      *leaf = std::move(p);
      return Status::success();
    }
    if (pageType(*p) != kInterior) return corrupt("page " + std::to_string(pno) + " should be an interior page");
    int c = target ? childFor(*p, geo_, target) : (rightmost ? pageCount(*p) : 0);
    if (path) path->push_back({pno, c});
    pno = childOf(*p, geo_, c);
  }
}

Status IndexFile::encodeEntry(std::string_view key, std::uint32_t recno, std::string* out) const {
  if (key.size() != std::size_t(keyWidth_))
    return Status::invalid(path_ + ": key of " + std::to_string(key.size()) + " bytes for a key width of " +
                           std::to_string(keyWidth_));
  out->assign(key);
  out->resize(geo_.entry);
  putBE32(out->data() + keyWidth_, recno);
  return Status::success();
}

// ---- modifications -------------------------------------------------------------------------

Status IndexFile::beginChange(Change& c) {
  bool wasClean = !(state_.flags & kFlagDirty);
  state_.counter += 1;
  state_.flags |= kFlagDirty | kFlagInProgress;
  c.started = true;
  KV_TRY(writeState(state_));
  if (wasClean) {
    if (auto io = file_->sync(); !io) return ioError(io.message);
  }
  return Status::success();
}

Status IndexFile::finishChange(Change&) {
  state_.flags &= ~kFlagInProgress;
  KV_TRY(writeState(state_));
  unsynced_ = true;
  return Status::success();
}

Status IndexFile::beginTableChange() {
  if (!changeHeld_) {
    KV_TRY(lockWithRetry(*file_, kChangeLock, false, lockWait_, *clock_, path_));
    changeHeld_ = true;
  }
  Guard g(this, true);
  Status st = g.status();
  if (st.isOk()) st = checkHeader();
  if (st.isOk() && !(state_.flags & kFlagTableChanging)) {
    bool wasClean = !(state_.flags & kFlagDirty);
    state_.flags |= kFlagTableChanging | kFlagDirty;
    st = writeState(state_);
    // Synced with the dirty mark before the table changes, so that a power loss after the table
    // changed finds the mark.
    if (st.isOk() && wasClean) {
      if (auto io = file_->sync(); !io) st = ioError(io.message);
    }
    unsynced_ = true;
  }
  if (!st.isOk()) {
    dropCache();
    file_->unlock(kChangeLock, 1);
    changeHeld_ = false;
  }
  return st;
}

Status IndexFile::endTableChange(const std::function<Status(TableState*)>& now) {
  Guard g(this, true);
  Status st = g.status();
  if (st.isOk()) st = checkHeader();
  if (changeHeld_) {
    file_->unlock(kChangeLock, 1);
    changeHeld_ = false;
  }
  if (!st.isOk()) {
    dropCache();
    return st;
  }
  platform::LockResult alone = file_->lock(kChangeLock, 1, true);
  if (alone == platform::LockResult::Busy) return Status::success();  // the last one to end clears it
  if (alone == platform::LockResult::Error) return ioError("cannot lock the index file");
  TableState t;
  st = now(&t);
  if (st.isOk()) {
    HeaderState s = state_;
    s.flags &= ~kFlagTableChanging;
    s.tableCount = t.records;
    s.tableStamp = t.stamp;
    if (s.flags != state_.flags || s.tableCount != state_.tableCount || s.tableStamp != state_.tableStamp) {
      st = writeState(s);
      if (st.isOk()) state_ = s;
      unsynced_ = true;
    }
  }
  file_->unlock(kChangeLock, 1);
  return st;
}

void IndexFile::abandonTableChange() {
  if (!changeHeld_) return;
  file_->unlock(kChangeLock, 1);
  changeHeld_ = false;
}

Status IndexFile::allocPage(std::uint32_t* pno) {
  if (state_.freeHead != 0) {
    PagePtr f;
    KV_TRY(readPage(state_.freeHead, &f));
    if (pageType(*f) != kFree) return corrupt("free list broken at page " + std::to_string(state_.freeHead));
    *pno = state_.freeHead;
    state_.freeHead = pageNext(*f);
    return Status::success();
  }
  if (state_.pageCount == 0xFFFFFFFFu) return Status::invalid(path_ + ": index file full");
  *pno = state_.pageCount++;
  return Status::success();
}

Status IndexFile::freePage(std::uint32_t pno) {
  auto f = std::make_shared<Page>();
  std::memset(f->d, 0, kPageSize);
  setType(*f, kFree);
  setNext(*f, state_.freeHead);
  KV_TRY(writePage(pno, *f));
  state_.freeHead = pno;
  remember(pno, f);
  return Status::success();
}

Status IndexFile::insertLocked(Change& c, const char* entry) {
  const std::size_t E = geo_.entry;
  std::vector<PathStep> path;
  std::uint32_t lp = 0;
  PagePtr leaf;
  KV_TRY(descend(entry, &path, &lp, &leaf));
  int n = pageCount(*leaf);
  int pos = leafLowerBound(*leaf, geo_, entry);
  if (pos < n && std::memcmp(leaf->d + geo_.leafAt(pos), entry, E) == 0) return Status::success();
  if (!c.started) KV_TRY(beginChange(c));
  state_.entryCount += 1;
  Page& L = *leaf;
  if (n < geo_.leafCap) {
    std::memmove(L.d + geo_.leafAt(pos + 1), L.d + geo_.leafAt(pos), std::size_t(n - pos) * E);
    std::memcpy(L.d + geo_.leafAt(pos), entry, E);
    setCount(L, n + 1);
    return writePage(lp, L);
  }
  // Split: n + 1 entries over this leaf and a new right sibling.
  std::vector<char> all(std::size_t(n + 1) * E);
  std::memcpy(all.data(), L.d + kPageHead, std::size_t(pos) * E);
  std::memcpy(all.data() + std::size_t(pos) * E, entry, E);
  std::memcpy(all.data() + std::size_t(pos + 1) * E, L.d + geo_.leafAt(pos), std::size_t(n - pos) * E);
  int left = (pos == n && pageNext(L) == 0) ? n : (n + 1) / 2;
  std::uint32_t rp = 0;
  KV_TRY(allocPage(&rp));
  auto R = std::make_shared<Page>();
  std::memset(R->d, 0, kPageSize);
  setType(*R, kLeaf);
  setCount(*R, n + 1 - left);
  std::memcpy(R->d + kPageHead, all.data() + std::size_t(left) * E, std::size_t(n + 1 - left) * E);
  setNext(*R, pageNext(L));
  setPrev(*R, lp);
  if (pageNext(L) != 0) {
    PagePtr after;
    KV_TRY(readPage(pageNext(L), &after));
    setPrev(*after, rp);
    KV_TRY(writePage(pageNext(L), *after));
  }
  std::memcpy(L.d + kPageHead, all.data(), std::size_t(left) * E);
  std::memset(L.d + geo_.leafAt(left), 0, kPageSize - geo_.leafAt(left));
  setCount(L, left);
  setNext(L, rp);
  KV_TRY(writePage(lp, L));
  KV_TRY(writePage(rp, *R));
  remember(rp, R);
  return insertSeparator(path, int(path.size()) - 1, R->d + kPageHead, rp);
}

// Puts (sep, child) into the interior page path[level] right after the child the path went
// through; splits upwards as needed; level -1 grows a new root.
Status IndexFile::insertSeparator(std::vector<PathStep>& path, int level, const char* sepIn, std::uint32_t child) {
  const std::size_t E = geo_.entry, slot = E + 4;
  std::string sep(sepIn, E);  // sepIn may point into a page changed below
  if (level < 0) {
    std::uint32_t np = 0;
    KV_TRY(allocPage(&np));
    auto root = std::make_shared<Page>();
    std::memset(root->d, 0, kPageSize);
    setType(*root, kInterior);
    setCount(*root, 1);
    put32(root->d + geo_.childAt(0), state_.root);
    std::memcpy(root->d + geo_.sepAt(0), sep.data(), E);
    put32(root->d + geo_.childAt(1), child);
    KV_TRY(writePage(np, *root));
    remember(np, root);
    state_.root = np;
    state_.height += 1;
    return Status::success();
  }
  PagePtr node;
  KV_TRY(readPage(path[level].page, &node));
  Page& N = *node;
  int n = pageCount(N), c = path[level].child;
  if (n < geo_.interiorCap) {
    std::memmove(N.d + geo_.sepAt(c + 1), N.d + geo_.sepAt(c), std::size_t(n - c) * slot);
    std::memcpy(N.d + geo_.sepAt(c), sep.data(), E);
    put32(N.d + geo_.sepAt(c) + E, child);
    setCount(N, n + 1);
    return writePage(path[level].page, N);
  }
  std::vector<char> all(std::size_t(n + 1) * slot);
  std::memcpy(all.data(), N.d + geo_.sepAt(0), std::size_t(c) * slot);
  std::memcpy(all.data() + std::size_t(c) * slot, sep.data(), E);
  put32(all.data() + std::size_t(c) * slot + E, child);
  std::memcpy(all.data() + std::size_t(c + 1) * slot, N.d + geo_.sepAt(c), std::size_t(n - c) * slot);
  int mid = (c == n) ? n : (n + 1) / 2;  // slot mid moves up; its child starts the new page
  std::uint32_t rp = 0;
  KV_TRY(allocPage(&rp));
  auto R = std::make_shared<Page>();
  std::memset(R->d, 0, kPageSize);
  setType(*R, kInterior);
  const char* up = all.data() + std::size_t(mid) * slot;
  put32(R->d + geo_.childAt(0), get32(up + E));
  int rightN = n - mid;
  std::memcpy(R->d + geo_.sepAt(0), up + slot, std::size_t(rightN) * slot);
  setCount(*R, rightN);
  std::memcpy(N.d + geo_.sepAt(0), all.data(), std::size_t(mid) * slot);
  std::memset(N.d + geo_.sepAt(mid), 0, kPageSize - geo_.sepAt(mid));
  setCount(N, mid);
  KV_TRY(writePage(path[level].page, N));
  KV_TRY(writePage(rp, *R));
  remember(rp, R);
  std::string upSep(up, E);
  return insertSeparator(path, level - 1, upSep.data(), rp);
}

Status IndexFile::removeLocked(Change& c, const char* entry, bool* found) {
  const std::size_t E = geo_.entry;
  std::vector<PathStep> path;
  std::uint32_t lp = 0;
  PagePtr leaf;
  KV_TRY(descend(entry, &path, &lp, &leaf));
  int n = pageCount(*leaf);
  int pos = leafLowerBound(*leaf, geo_, entry);
  *found = pos < n && std::memcmp(leaf->d + geo_.leafAt(pos), entry, E) == 0;
  if (!*found) return Status::success();
  if (!c.started) KV_TRY(beginChange(c));
  state_.entryCount -= 1;
  Page& L = *leaf;
  if (n > 1 || path.empty()) {
    std::memmove(L.d + geo_.leafAt(pos), L.d + geo_.leafAt(pos + 1), std::size_t(n - pos - 1) * E);
    std::memset(L.d + geo_.leafAt(n - 1), 0, E);
    setCount(L, n - 1);
    return writePage(lp, L);
  }
  // The leaf empties: unlink it from its siblings, free it, take it out of its parent.
  std::uint32_t prev = pagePrev(L), next = pageNext(L);
  if (prev) {
    PagePtr p;
    KV_TRY(readPage(prev, &p));
    setNext(*p, next);
    KV_TRY(writePage(prev, *p));
  }
  if (next) {
    PagePtr p;
    KV_TRY(readPage(next, &p));
    setPrev(*p, prev);
    KV_TRY(writePage(next, *p));
  }
  KV_TRY(freePage(lp));
  KV_TRY(removeChild(path, int(path.size()) - 1));
  // A root with a single child gives way to that child.
  while (state_.height > 1) {
    PagePtr root;
    KV_TRY(readPage(state_.root, &root));
    if (pageType(*root) != kInterior || pageCount(*root) > 0) break;
    std::uint32_t old = state_.root;
    state_.root = childOf(*root, geo_, 0);
    state_.height -= 1;
    KV_TRY(freePage(old));
  }
  return Status::success();
}

// Takes the child the path went through out of the interior page path[level].
Status IndexFile::removeChild(std::vector<PathStep>& path, int level) {
  const std::size_t E = geo_.entry, slot = E + 4;
  PagePtr node;
  KV_TRY(readPage(path[level].page, &node));
  Page& N = *node;
  int n = pageCount(N), c = path[level].child;
  if (n == 0) {
    if (level == 0) {  // only reachable on a damaged tree: fall back to an empty root leaf
      std::memset(N.d, 0, kPageSize);
      setType(N, kLeaf);
      state_.height = 1;
      return writePage(path[level].page, N);
    }
    KV_TRY(freePage(path[level].page));
    return removeChild(path, level - 1);
  }
  if (c == 0) {
    put32(N.d + geo_.childAt(0), get32(N.d + geo_.sepAt(0) + E));
    std::memmove(N.d + geo_.sepAt(0), N.d + geo_.sepAt(1), std::size_t(n - 1) * slot);
  } else {
    std::memmove(N.d + geo_.sepAt(c - 1), N.d + geo_.sepAt(c), std::size_t(n - c) * slot);
  }
  std::memset(N.d + geo_.sepAt(n - 1), 0, slot);
  setCount(N, n - 1);
  return writePage(path[level].page, N);
}

Status IndexFile::insert(std::string_view key, std::uint32_t recno) {
  std::string e;
  KV_TRY(encodeEntry(key, recno, &e));
  Guard g(this, true);
  KV_TRY(g.status());
  KV_TRY(checkHeader());
  Change c;
  Status st = insertLocked(c, e.data());
  if (st.isOk() && c.started) st = finishChange(c);
  if (!st.isOk()) dropCache();
  return st;
}

Status IndexFile::insertMany(const std::vector<std::pair<std::string, std::uint32_t>>& entries) {
  std::vector<std::string> encoded(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i)
    KV_TRY(encodeEntry(entries[i].first, entries[i].second, &encoded[i]));
  Guard g(this, true);
  KV_TRY(g.status());
  KV_TRY(checkHeader());
  Change c;
  deferred_ = std::make_unique<std::map<std::uint32_t, Page>>();
  Status st;
  for (const std::string& e : encoded)
    if (st = insertLocked(c, e.data()); !st.isOk()) break;
  std::unique_ptr<std::map<std::uint32_t, Page>> pages = std::move(deferred_);
  // Each page sealed as it goes out (the cached copy takes the same checksum, so that it stays
  // the image of the file); the pages in file order, each run of neighbours in one write.
  std::string run;
  for (auto it = pages->begin(); st.isOk() && it != pages->end();) {
    const std::uint32_t first = it->first;
    run.clear();
    for (std::uint32_t next = first; it != pages->end() && it->first == next && run.size() < (std::size_t(1) << 20);
         ++it, ++next) {
      sealPage(it->second, next);
      if (next < cache_.size() && cache_[next]) std::memcpy(cache_[next]->d + 12, it->second.d + 12, 4);
      run.append(it->second.d, kPageSize);
    }
    if (auto io = file_->write(std::uint64_t(first) * kPageSize, run); !io) st = ioError(io.message);
  }
  if (st.isOk() && c.started) st = finishChange(c);
  if (!st.isOk()) dropCache();
  return st;
}

Status IndexFile::pagesOf(const std::vector<std::pair<std::string, std::uint32_t>>& entries,
                          std::vector<InsertPages>* out) {
  out->assign(entries.size(), {});
  Guard g(this, false);
  KV_TRY(g.status());
  KV_TRY(checkHeader());
  std::string e;
  std::vector<PathStep> path;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    KV_TRY(encodeEntry(entries[i].first, entries[i].second, &e));
    std::uint32_t lp = 0;
    PagePtr leaf;
    path.clear();
    KV_TRY(descend(e.data(), &path, &lp, &leaf));
    InsertPages& p = (*out)[i];
    p.leaf = lp;
    p.room = geo_.leafCap - pageCount(*leaf);
    for (const PathStep& step : path) p.onSplit.push_back(step.page);
    for (std::uint32_t n : {pageNext(*leaf), state_.freeHead})
      if (n != 0) p.onSplit.push_back(n);
  }
  return Status::success();
}

Status IndexFile::remove(std::string_view key, std::uint32_t recno) {
  std::string e;
  KV_TRY(encodeEntry(key, recno, &e));
  Guard g(this, true);
  KV_TRY(g.status());
  KV_TRY(checkHeader());
  Change c;
  bool found = false;
  Status st = removeLocked(c, e.data(), &found);
  if (st.isOk() && c.started) st = finishChange(c);
  if (!st.isOk()) dropCache();
  if (st.isOk() && !found) return Status::notFound(path_ + ": no index entry for record " + std::to_string(recno));
  return st;
}

Status IndexFile::update(std::string_view oldKey, std::string_view newKey, std::uint32_t recno) {
  std::string from, to;
  KV_TRY(encodeEntry(oldKey, recno, &from));
  KV_TRY(encodeEntry(newKey, recno, &to));
  Guard g(this, true);
  KV_TRY(g.status());
  KV_TRY(checkHeader());
  bool found = false;
  Status st;
  Change c;
  if (from == to) {
    std::uint32_t lp = 0;
    PagePtr leaf;
    st = descend(from.data(), nullptr, &lp, &leaf);
    if (st.isOk()) {
      int pos = leafLowerBound(*leaf, geo_, from.data());
      found = pos < pageCount(*leaf) && std::memcmp(leaf->d + geo_.leafAt(pos), from.data(), geo_.entry) == 0;
    }
  } else {
    st = removeLocked(c, from.data(), &found);
    if (st.isOk() && found) st = insertLocked(c, to.data());
    if (st.isOk() && c.started) st = finishChange(c);
    if (!st.isOk()) dropCache();
  }
  if (st.isOk() && !found) return Status::notFound(path_ + ": no index entry for record " + std::to_string(recno));
  return st;
}

Status IndexFile::refresh() {
  Guard g(this, false);
  KV_TRY(g.status());
  dropCache();
  return readHeader();
}

Status IndexFile::sync() {
  Guard g(this, true);
  KV_TRY(g.status());
  KV_TRY(checkHeader());
  if (auto io = file_->sync(); !io) return ioError(io.message);
  if (state_.flags & kFlagDirty) {
    HeaderState s = state_;
    s.flags &= ~kFlagDirty;
    KV_TRY(writeState(s));
    state_ = s;
    // Without this a power loss could bring the dirty mark back and force a needless rebuild.
    if (auto io = file_->sync(); !io) return ioError(io.message);
  }
  unsynced_ = false;
  return Status::success();
}

}  // namespace kv::table
