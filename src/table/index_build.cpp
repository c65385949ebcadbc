// Bulk build of an index file: sort all (key, recno) entries once, then write full leaves and the
// interior levels above them bottom-up, in page order, in large sequential writes. The old content
// is overwritten in place under the in-progress mark (see the note in index_file.cpp), so a build
// that stops half-way leaves a file that opens as Corrupt and is simply built again. The finished
// header holds the state of the table the entries came from (see "table state" in index_file.cpp).
#include <algorithm>

#include "table/index_file.h"

namespace kv::table {

using namespace kvx;

namespace {

constexpr std::size_t kWriteChunkPages = 256;  // 1 MiB per write call

// The first 16 bytes of the entry as two big-endian words, so that most compares need not reach
// into the entry itself (keys often share their first 8 bytes: "NET-1000...").
struct SortItem {
  std::uint64_t prefix;
  std::uint64_t prefix2;
  const char* entry;
};

std::uint64_t prefixOf(const char* p, std::size_t entrySize) {
  if (entrySize >= 8) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
  }
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < 8; ++i) v = v << 8 | (i < entrySize ? std::uint8_t(p[i]) : 0);
  return v;
}

std::uint64_t prefix2Of(const char* p, std::size_t entrySize) {
  return entrySize > 8 ? prefixOf(p + 8, entrySize - 8) : 0;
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
    return io;
  }

 private:
  platform::File& file_;
  std::uint32_t start_;
  std::string buf_;
};

}  // namespace

IndexFile::BulkLoader::BulkLoader(int keyWidth) : keyWidth_(keyWidth), entrySize_(std::size_t(keyWidth) + 4) {}

void IndexFile::BulkLoader::reserve(std::size_t entries) { data_.reserve(entries * entrySize_); }

void IndexFile::BulkLoader::add(std::string_view key, std::uint32_t recno) {
  if (key.size() != std::size_t(keyWidth_)) {
    if (!bad_) badKey_ = std::string(key);
    bad_ = true;
    return;
  }
  std::size_t at = data_.size();
  data_.resize(at + entrySize_);
  std::memcpy(data_.data() + at, key.data(), key.size());
  putBE32(data_.data() + at + key.size(), recno);
  ++count_;
}

IndexFile::BulkLoader IndexFile::loader() const { return BulkLoader(keyWidth_); }

Status IndexFile::build(std::vector<std::pair<std::string, std::uint32_t>> entries, TableState table) {
  BulkLoader l(keyWidth_);
  l.reserve(entries.size());
  for (const auto& [key, recno] : entries) l.add(key, recno);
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
  const std::size_t E = geo_.entry;
  const std::size_t rest = E > 16 ? E - 16 : 0;

  std::vector<SortItem> items(loader.count_);
  for (std::size_t i = 0; i < loader.count_; ++i) {
    const char* p = loader.data_.data() + i * E;
    items[i] = {prefixOf(p, E), prefix2Of(p, E), p};
  }
  std::sort(items.begin(), items.end(), [rest](const SortItem& a, const SortItem& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    if (a.prefix2 != b.prefix2) return a.prefix2 < b.prefix2;
    return rest && std::memcmp(a.entry + 16, b.entry + 16, rest) < 0;
  });
  std::size_t m = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (m > 0 && items[m - 1].prefix == items[i].prefix && items[m - 1].prefix2 == items[i].prefix2 &&
        (!rest || std::memcmp(items[m - 1].entry + 16, items[i].entry + 16, rest) == 0))
      continue;
    items[m++] = items[i];
  }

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
  if (auto io = file_->sync(); !io) return ioError(io.message);

  PageWriter out(*file_, 1);
  std::uint32_t pno = 1;
  const std::size_t cap = std::size_t(geo_.leafCap);
  const std::size_t leaves = m == 0 ? 1 : (m + cap - 1) / cap;
  std::vector<std::pair<const char*, std::uint32_t>> level;  // first entry and page of each node
  level.reserve(leaves);
  Page pg;
  for (std::size_t li = 0; li < leaves; ++li, ++pno) {
    std::memset(pg.d, 0, kPageSize);
    setType(pg, kLeaf);
    std::size_t from = li * cap, k = std::min(cap, m - from);
    setCount(pg, int(k));
    char* at = pg.d + kPageHead;
    for (std::size_t j = 0; j < k; ++j, at += E) std::memcpy(at, items[from + j].entry, E);
    setPrev(pg, li ? pno - 1 : 0);
    setNext(pg, li + 1 < leaves ? pno + 1 : 0);
    if (k) level.push_back({items[from].entry, pno});
    if (auto io = out.add(pg, pno); !io) return ioError(io.message);
  }
  std::uint32_t height = 1;
  const std::size_t per = std::size_t(geo_.interiorCap) + 1;  // children per interior page
  while (level.size() > 1) {
    std::size_t M = level.size(), groups = (M + per - 1) / per, base = M / groups, extra = M % groups;
    std::vector<std::pair<const char*, std::uint32_t>> up;
    up.reserve(groups);
    std::size_t j = 0;
    for (std::size_t gi = 0; gi < groups; ++gi, ++pno) {
      std::size_t k = base + (gi < extra ? 1 : 0);
      std::memset(pg.d, 0, kPageSize);
      setType(pg, kInterior);
      setCount(pg, int(k - 1));
      put32(pg.d + geo_.childAt(0), level[j].second);
      for (std::size_t t = 1; t < k; ++t) {
        std::memcpy(pg.d + geo_.sepAt(int(t - 1)), level[j + t].first, E);
        put32(pg.d + geo_.childAt(int(t)), level[j + t].second);
      }
      up.push_back({level[j].first, pno});
      if (auto io = out.add(pg, pno); !io) return ioError(io.message);
      j += k;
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
  if (auto io = file_->sync(); !io) return ioError(io.message);
  Page head;
  encodeHeader(head.d, keyWidth_, expression_, done);
  if (auto io = file_->write(0, std::string_view(head.d, kPageSize)); !io) return ioError(io.message);
  if (auto io = file_->sync(); !io) return ioError(io.message);
  state_ = done;
  unsynced_ = inFlight;
  loader.data_.clear();
  loader.data_.shrink_to_fit();
  loader.count_ = 0;
  return Status::success();
}

}  // namespace kv::table
