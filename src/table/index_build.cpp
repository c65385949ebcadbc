// Bulk build of an index file: the loader's entries come out in (key, recno) order (sorted in
// memory, or merged from the spilled runs, see index_build.h) and go straight into leaves nine tenths full,
// written in page order in large sequential writes; the interior levels above them follow,
// bottom-up, from the first entry of each leaf (a hundredth of the entries, the only part of
// the build kept whole in memory). The old content is overwritten in place under the
// in-progress mark (see the note in index_file.cpp), so a build that stops half-way leaves a file
// that opens as Corrupt and is simply built again. The finished header holds the state of the
// table the entries came from (see "table state" in index_file.cpp).
#include "table/index_build.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <utility>

#include "platform/parallel.h"
#include "table/byte_order.h"

namespace kv::table {

using namespace kvx;

namespace {

constexpr std::size_t kWriteChunkPages = 256;  // 1 MiB per write call
constexpr std::size_t kSpillWriteBytes = std::size_t(1) << 20;
constexpr std::size_t kRunReadBytes = std::size_t(256) << 10;  // per run while merging
constexpr std::size_t kMinBatchEntries = 16;
// A built leaf keeps a tenth of its room free (none when it holds fewer than ten entries): the
// entries inserted later (an import's few rows into a large table) then go into their leaf in
// place instead of splitting it, which would also write a new page, its neighbour and its parent,
// and have a transaction's journal save them all.
constexpr int kBuiltLeafSpare = 10;  // one slot in this many stays free

std::uint64_t prefixOf(const char* p, std::size_t entrySize) {
  if (entrySize >= 8) {
    return getBE64(p);
  }
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < 8; ++i) v = v << 8 | (i < entrySize ? std::uint8_t(p[i]) : 0);
  return v;
}

// The word of bytes [at, at + 8) of an entry, zeros past its end.
std::uint64_t wordOf(const char* p, std::size_t entrySize, std::size_t at) {
  return entrySize > at ? prefixOf(p + at, entrySize - at) : 0;
}

// Bytewise order of n bytes, eight at a time: entries are short and often share a long
// beginning (the system number of "UPPER(sys_no)+UPPER(prodname)"), where a call of memcmp per
// compare costs more than the compare itself.
int compareBytes(const char* a, const char* b, std::size_t n) {
  for (; n >= 8; a += 8, b += 8, n -= 8) {
    if (const std::uint64_t x = getBE64(a), y = getBE64(b); x != y) return x < y ? -1 : 1;
  }
  for (; n > 0; ++a, ++b, --n)
    if (*a != *b) return std::uint8_t(*a) < std::uint8_t(*b) ? -1 : 1;
  return 0;
}

// The sort of a batch by the items' words: most significant byte first, one byte a level, the
// items moved within the batch itself (each bucket's place is counted first, then every item
// swapped straight into its bucket), so that no second array is needed beside the batch's
// budget. A comparison sort of a million items makes about twenty compares of three words
// each per item; this reads each item's byte once a level, and the levels end where the
// buckets become small (a key's first bytes are shared by many: those levels cost a count
// and no move). Small buckets go to a comparison sort. With together, the buckets of a level
// that splits are sorted as jobs of their own, at once (each bucket is its own stretch of the
// batch), down to buckets of kAlone items.
template <typename Item>
void sortByWords(Item* items, std::size_t n, std::size_t byte, bool together) {
  constexpr std::size_t kAlone = std::size_t(1) << 14;
  constexpr std::size_t kSmall = 48;
  constexpr std::size_t kBytes = sizeof(Item::words);
  auto digit = [](const Item& item, std::size_t at) {
    return static_cast<std::size_t>(item.words[at / 8] >> (56 - 8 * (at % 8)) & 0xFF);
  };
  for (; byte < kBytes; ++byte) {
    if (n <= kSmall) {
      std::sort(items, items + n, [](const Item& a, const Item& b) { return a.words < b.words; });
      return;
    }
    std::array<std::size_t, 256> count{};
    for (std::size_t i = 0; i < n; ++i) ++count[digit(items[i], byte)];
    if (count[digit(items[0], byte)] == n) continue;  // all share this byte
    std::array<std::size_t, 256> next{}, end{};
    for (std::size_t b = 0, at = 0; b < 256; ++b) {
      next[b] = at;
      at += count[b];
      end[b] = at;
    }
    for (std::size_t b = 0; b < 256; ++b) {
      while (next[b] < end[b]) {
        Item item = items[next[b]];
        for (std::size_t d = digit(item, byte); d != b; d = digit(item, byte)) std::swap(item, items[next[d]++]);
        items[next[b]++] = item;
      }
    }
    if (together && n > kAlone) {
      std::array<std::size_t, 256> from{};
      std::vector<std::size_t> big;
      for (std::size_t b = 0, at = 0; b < 256; at += count[b++]) {
        from[b] = at;
        if (count[b] > 1) big.push_back(b);
      }
      platform::runAll(big.size(), [&](std::size_t j) {
        const std::size_t b = big[j];
        sortByWords(items + from[b], count[b], byte + 1, count[b] > kAlone);
      });
      return;
    }
    for (std::size_t b = 0, at = 0; b < 256; at += count[b++])
      if (count[b] > 1) sortByWords(items + at, count[b], byte + 1, false);
    return;
  }
}

// A name for one loader's spill file that no other loader, in this or another process or
// station, picks at the same time.
std::string spillName(const std::string& indexPath) {
  // One generator per thread: the builds of several indexes run at once (WorkArea::buildIndexes).
  static thread_local std::mt19937_64 tags{std::random_device{}()};
  char tag[17];
  std::snprintf(tag, sizeof tag, "%016llx", static_cast<unsigned long long>(tags()));
  return indexPath + ".srt" + tag;
}

// Collects sealed pages and writes them in order, a chunk at a time.
class PageWriter {
 public:
  PageWriter(platform::File& f, std::uint32_t firstPage) : file_(f), start_(firstPage) {
    buf_.reserve(kWriteChunkPages * kPageSize);
  }
  platform::IoResult add(Page& p, std::uint32_t pno) {
    sealPage(p, pno);
    buf_.append(p.d, kPageSize);
    if (buf_.size() >= kWriteChunkPages * kPageSize) return flush();
    return platform::IoResult::success();
  }
  platform::IoResult flush() {
    if (buf_.empty()) return platform::IoResult::success();
    auto io = file_.write(std::uint64_t(start_) * kPageSize, buf_);
    start_ += std::uint32_t(buf_.size() / kPageSize);
    buf_.clear();
    // The build ends in a sync: its pages go to the disk while the next ones are made.
    if (io) file_.startSync();
    return io;
  }

 private:
  platform::File& file_;
  std::uint32_t start_;
  std::string buf_;
};

}  // namespace

// --- the loader -------------------------------------------------------------------------------

IndexFile::BulkLoader::BulkLoader(int keyWidth)
    : keyWidth_(keyWidth), entrySize_(std::size_t(keyWidth) + 4), batchEntries_(SIZE_MAX), budget_(SIZE_MAX) {}

IndexFile::BulkLoader::BulkLoader(int keyWidth, platform::FileSystem& fs, std::string indexPath, std::size_t budget)
    : keyWidth_(keyWidth),
      entrySize_(std::size_t(keyWidth) + 4),
      batchEntries_(std::max(kMinBatchEntries, budget / (entrySize_ + sizeof(SortItem)))),
      budget_(budget),
      fs_(&fs),
      indexPath_(std::move(indexPath)) {}

IndexFile::BulkLoader::BulkLoader(BulkLoader&& o) noexcept
    : keyWidth_(o.keyWidth_),
      entrySize_(o.entrySize_),
      count_(o.count_),
      batchEntries_(o.batchEntries_),
      budget_(o.budget_),
      data_(std::move(o.data_)),
      sorted_(std::move(o.sorted_)),
      fs_(o.fs_),
      indexPath_(std::move(o.indexPath_)),
      spillPath_(std::exchange(o.spillPath_, std::string())),
      spill_(std::move(o.spill_)),
      spillEnd_(o.spillEnd_),
      runs_(std::move(o.runs_)),
      badKey_(std::move(o.badKey_)),
      bad_(o.bad_),
      sortTogether_(o.sortTogether_) {}

IndexFile::BulkLoader::~BulkLoader() { release(); }

void IndexFile::BulkLoader::release() {
  spill_.reset();
  if (!spillPath_.empty()) (void)fs_->remove(spillPath_);
  spillPath_.clear();
  runs_.clear();
  std::vector<char>().swap(data_);
  std::vector<SortItem>().swap(sorted_);
}

void IndexFile::BulkLoader::reserve(std::size_t entries) {
  data_.reserve(std::min(entries, batchEntries_) * entrySize_);
}

Status IndexFile::BulkLoader::add(std::string_view key, std::uint32_t recno) {
  if (key.size() != std::size_t(keyWidth_)) {
    if (!bad_) badKey_ = std::string(key);
    bad_ = true;
  }
  if (bad_) return Status::success();
  if (data_.size() / entrySize_ >= batchEntries_) {
    if (Status s = spillBatch(); !s) return s;
  }
  std::size_t at = data_.size();
  if (at + entrySize_ > data_.capacity()) {
    // Grow as a vector does, but never past one batch.
    std::size_t want = std::max<std::size_t>(4096, 2 * (at / entrySize_));
    data_.reserve(std::min(want, batchEntries_) * entrySize_);
  }
  data_.resize(at + entrySize_);
  std::memcpy(data_.data() + at, key.data(), key.size());
  putBE32(data_.data() + at + key.size(), recno);
  ++count_;
  return Status::success();
}

void IndexFile::BulkLoader::sortBatch() {
  const std::size_t E = entrySize_, n = data_.size() / E;
  const std::size_t rest = E > kSortWords * 8 ? E - kSortWords * 8 : 0;
  sorted_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const char* p = data_.data() + i * E;
    for (std::size_t w = 0; w < kSortWords; ++w) sorted_[i].words[w] = wordOf(p, E, w * 8);
    sorted_[i].entry = p;
  }
  // First by the words alone, which never reaches into the entries; then each group of equal
  // words by the rest of its entries. Reaching into the batch is a cache miss most times, and the
  // groups are small (the entries of one key, mostly).
  auto sameWords = [](const SortItem& a, const SortItem& b) { return a.words == b.words; };
  sortByWords(sorted_.data(), n, 0, sortTogether_);
  if (rest) {
    for (std::size_t i = 0; i < n;) {
      std::size_t j = i + 1;
      while (j < n && sameWords(sorted_[i], sorted_[j])) ++j;
      if (j - i > 1)
        std::sort(sorted_.begin() + std::ptrdiff_t(i), sorted_.begin() + std::ptrdiff_t(j),
                  [rest](const SortItem& a, const SortItem& b) {
                    return compareBytes(a.entry + kSortWords * 8, b.entry + kSortWords * 8, rest) < 0;
                  });
      i = j;
    }
  }
  std::size_t m = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (m > 0 && sameWords(sorted_[m - 1], sorted_[i]) &&
        (!rest || compareBytes(sorted_[m - 1].entry + kSortWords * 8, sorted_[i].entry + kSortWords * 8, rest) == 0))
      continue;
    sorted_[m++] = sorted_[i];
  }
  sorted_.resize(m);
}

Status IndexFile::BulkLoader::spillError(const std::string& what) const {
  return Status::ioError("cannot " + what + " the sort file of index " + indexPath_);
}

Status IndexFile::BulkLoader::spillWrite(std::string_view bytes) {
  if (auto io = spill_->write(spillEnd_, bytes); !io) return Status::ioError(io.message);
  spillEnd_ += bytes.size();
  return Status::success();
}

Status IndexFile::BulkLoader::spillBatch() {
  if (!spill_) {
    std::string name = spillName(indexPath_);
    if (auto io = fs_->open(name, platform::OpenMode::Create, &spill_); !io) {
      (void)fs_->remove(name);
      return Status::ioError(io.message);
    }
    spillPath_ = name;
    // Gone from the folder at once; the open file lives on until the loader closes it.
    if (fs_->remove(name)) spillPath_.clear();
  }
  sortBatch();
  const Run run{spillEnd_, sorted_.size()};
  std::string buf;
  buf.reserve(kSpillWriteBytes);
  for (const SortItem& it : sorted_) {
    buf.append(it.entry, entrySize_);
    if (buf.size() >= kSpillWriteBytes) {
      if (Status s = spillWrite(buf); !s) return s;
      buf.clear();
    }
  }
  if (Status s = spillWrite(buf); !s) return s;
  runs_.push_back(run);
  data_.clear();
  sorted_.clear();
  return Status::success();
}

Status IndexFile::BulkLoader::finish() {
  if (runs_.empty()) {
    sortBatch();
    return Status::success();
  }
  if (!data_.empty()) {
    if (Status s = spillBatch(); !s) return s;
  }
  std::vector<char>().swap(data_);
  std::vector<SortItem>().swap(sorted_);
  // Each run being merged has its own read buffer: at most half the budget for all of them.
  const std::size_t fanIn = std::max<std::size_t>(2, budget_ / (2 * kRunReadBytes));
  std::size_t done = 0;
  while (runs_.size() - done > fanIn) {
    const std::size_t to = done + fanIn;
    Run merged{spillEnd_, 0};
    std::string buf;
    buf.reserve(kSpillWriteBytes);
    Status s = merge(done, to, [&](const char* e) {
      buf.append(e, entrySize_);
      ++merged.entries;
      if (buf.size() < kSpillWriteBytes) return Status::success();
      Status w = spillWrite(buf);
      buf.clear();
      return w;
    });
    if (s) s = spillWrite(buf);
    if (!s) return s;
    runs_.push_back(merged);
    done = to;
  }
  runs_.erase(runs_.begin(), runs_.begin() + std::ptrdiff_t(done));
  return Status::success();
}

Status IndexFile::BulkLoader::forEach(const Sink& sink) {
  if (!runs_.empty()) return merge(0, runs_.size(), sink);
  for (const SortItem& it : sorted_) {
    if (Status s = sink(it.entry); !s) return s;
  }
  return Status::success();
}

Status IndexFile::BulkLoader::merge(std::size_t from, std::size_t to, const Sink& sink) {
  const std::size_t E = entrySize_;
  const std::size_t fanIn = to - from;
  const std::size_t perRead = std::max<std::size_t>(1, std::min(kRunReadBytes, budget_ / (2 * fanIn)) / E);
  struct Reader {
    std::uint64_t at, left;  // the next entry not yet in buf, and how many follow in the run
    std::vector<char> buf;
    std::size_t pos = 0, have = 0;  // the current entry in buf, and how many buf holds
  };
  std::vector<Reader> readers(fanIn);
  auto fill = [&](Reader& r) -> Status {
    std::size_t n = std::size_t(std::min<std::uint64_t>(perRead, r.left));
    r.buf.resize(n * E);
    std::size_t got = 0;
    if (auto io = spill_->read(r.at, n * E, r.buf.data(), &got); !io) return Status::ioError(io.message);
    if (got != n * E) return spillError("read back");
    r.at += n * E;
    r.left -= n;
    r.pos = 0;
    r.have = n;
    return Status::success();
  };
  auto entryOf = [&](const Reader& r) { return r.buf.data() + r.pos * E; };
  // A min-heap of the readers that still have entries, by their current entry.
  std::vector<std::size_t> heap;
  auto later = [&](std::size_t a, std::size_t b) {
    return compareBytes(entryOf(readers[a]), entryOf(readers[b]), E) > 0;
  };
  for (std::size_t i = 0; i < fanIn; ++i) {
    readers[i].at = runs_[from + i].offset;
    readers[i].left = runs_[from + i].entries;
    if (Status s = fill(readers[i]); !s) return s;
    if (readers[i].have) heap.push_back(i);
  }
  std::make_heap(heap.begin(), heap.end(), later);
  std::string last;
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), later);
    Reader& r = readers[heap.back()];
    const char* e = entryOf(r);
    if (last.empty() || compareBytes(last.data(), e, E) != 0) {
      if (Status s = sink(e); !s) return s;
      last.assign(e, E);
    }
    if (++r.pos == r.have) {
      if (Status s = fill(r); !s) return s;
      if (r.have == 0) {
        heap.pop_back();
        continue;
      }
    }
    std::push_heap(heap.begin(), heap.end(), later);
  }
  return Status::success();
}

IndexFile::BulkLoader IndexFile::loader() const { return BulkLoader(keyWidth_); }

// --- the build --------------------------------------------------------------------------------

Status IndexFile::build(std::vector<std::pair<std::string, std::uint32_t>> entries, TableState table) {
  BulkLoader l(keyWidth_);
  l.reserve(entries.size());
  for (const auto& [key, recno] : entries) {
    if (Status s = l.add(key, recno); !s) return s;
  }
  entries.clear();
  entries.shrink_to_fit();
  return build(std::move(l), table, 0, nullptr);
}

Status IndexFile::build(BulkLoader&& loader, TableState table, std::uint64_t ifCounter, bool* raced) {
  if (raced) *raced = false;
  if (loader.keyWidth_ != keyWidth_)
    return Status::invalid(path_ + ": loader made for key width " + std::to_string(loader.keyWidth_));
  if (loader.bad_)
    return Status::invalid(path_ + ": key \"" + loader.badKey_ + "\" is not " + std::to_string(keyWidth_) +
                           " bytes long");
  struct Release {
    BulkLoader& l;
    ~Release() { l.release(); }
  } release{loader};
  if (Status s = loader.finish(); !s) return s;
  const std::size_t E = geo_.entry;

  Guard g(this, true);
  if (!g.status().isOk()) return g.status();
  // The old state may be damaged (that is often why we build); only its counter is worth keeping.
  {
    char buf[kStatePrefix];
    std::size_t got = 0;
    HeaderState old;
    if (file_->read(0, kStatePrefix, buf, &got) && got == kStatePrefix && decodeState(buf, &old)) {
      if (ifCounter != 0 && old.counter != ifCounter) {
        // Another open changed the index after the entries were read: they may undo its change.
        if (raced) *raced = true;
        state_ = old;
        dropCache();
        return Status::busy(path_ + ": index file changed by another station during its rebuild");
      }
      state_.counter = std::max(state_.counter, old.counter);
    }
  }
  dropCache();
  HeaderState mark;
  mark.counter = state_.counter + 1;
  mark.root = 1;
  mark.pageCount = 2;
  mark.height = 1;
  mark.flags = kFlagDirty | kFlagInProgress;
  state_ = mark;
  if (Status st = writeState(mark); !st.isOk()) return st;
  // An unseen file has no reader to warn: its pages and header are synced once, at the end.
  const bool unseen = std::exchange(unseen_, false);
  if (!unseen) {
    if (auto io = file_->sync(); !io) return ioError(io.message);
  }

  // The leaves, pages 1, 2, ...: each is written when the entry after its last one arrives (so
  // that it knows whether a next leaf follows), the last one at the end.
  PageWriter out(*file_, 1);
  std::uint32_t pno = 1;
  const int cap = geo_.leafCap - geo_.leafCap / kBuiltLeafSpare;
  std::vector<char> firsts;  // the first entry of each leaf that holds any
  std::uint64_t m = 0;
  Page pg;
  int k = 0;
  auto startLeaf = [&] {
    std::memset(pg.d, 0, kPageSize);
    setType(pg, kLeaf);
    k = 0;
  };
  auto sealLeaf = [&](bool lastLeaf) {
    setCount(pg, k);
    setPrev(pg, pno - 1);
    setNext(pg, lastLeaf ? 0 : pno + 1);
    return out.add(pg, pno++);
  };
  startLeaf();
  Status streamed = loader.forEach([&](const char* e) {
    if (k == cap) {
      if (auto io = sealLeaf(false); !io) return ioError(io.message);
      startLeaf();
    }
    if (k == 0) firsts.insert(firsts.end(), e, e + E);
    std::memcpy(pg.d + kPageHead + std::size_t(k) * E, e, E);
    ++k;
    ++m;
    return Status::success();
  });
  if (!streamed) return streamed;
  if (auto io = sealLeaf(true); !io) return ioError(io.message);
  loader.release();

  std::vector<std::pair<const char*, std::uint32_t>> level;  // first entry and page of each node
  level.reserve(firsts.size() / E);
  for (std::size_t i = 0; i * E < firsts.size(); ++i) level.push_back({firsts.data() + i * E, std::uint32_t(i + 1)});
  std::uint32_t height = 1;
  const std::size_t per = std::size_t(geo_.interiorCap) + 1;  // children per interior page
  while (level.size() > 1) {
    std::size_t M = level.size(), groups = (M + per - 1) / per, base = M / groups, extra = M % groups;
    std::vector<std::pair<const char*, std::uint32_t>> up;
    up.reserve(groups);
    std::size_t j = 0;
    for (std::size_t gi = 0; gi < groups; ++gi, ++pno) {
      std::size_t n = base + (gi < extra ? 1 : 0);
      std::memset(pg.d, 0, kPageSize);
      setType(pg, kInterior);
      setCount(pg, int(n - 1));
      put32(pg.d + geo_.childAt(0), level[j].second);
      for (std::size_t t = 1; t < n; ++t) {
        std::memcpy(pg.d + geo_.sepAt(int(t - 1)), level[j + t].first, E);
        put32(pg.d + geo_.childAt(int(t)), level[j + t].second);
      }
      up.push_back({level[j].first, pno});
      if (auto io = out.add(pg, pno); !io) return ioError(io.message);
      j += n;
    }
    level = std::move(up);
    ++height;
  }
  if (auto io = out.flush(); !io) return ioError(io.message);

  HeaderState done;
  done.counter = mark.counter;
  done.root = pno - 1;
  done.pageCount = pno;
  done.height = height;
  done.entryCount = m;
  done.tableCount = table.records;
  done.tableStamp = table.stamp;
  // A change of the table in flight (this open's or a live other's) keeps its mark: its end
  // clears it. Without one the new entries match the table and the mark goes.
  bool inFlight = changeHeld_;
  if (!inFlight) {
    platform::LockResult alone = file_->lock(kChangeLock, 1, true);
    if (alone == platform::LockResult::Granted) file_->unlock(kChangeLock, 1);
    inFlight = alone != platform::LockResult::Granted;
  }
  if (inFlight) done.flags = kFlagTableChanging | kFlagDirty;
  if (auto io = file_->truncate(std::uint64_t(pno) * kPageSize); !io) return ioError(io.message);
  if (!unseen) {
    if (auto io = file_->sync(); !io) return ioError(io.message);
  }
  Page head;
  encodeHeader(head.d, keyWidth_, expression_, done);
  if (auto io = file_->write(0, std::string_view(head.d, kPageSize)); !io) return ioError(io.message);
  if (auto io = file_->sync(); !io) return ioError(io.message);
  state_ = done;
  unsynced_ = inFlight;
  return Status::success();
}

}  // namespace kv::table
