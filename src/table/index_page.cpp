// Encoding and checking of index file pages; the layout is described in index_page.h. Every page
// read from disk goes through checkPage before the tree code looks inside it, so a damaged or
// hostile file can only produce a Corrupt status, never an out-of-range access or an endless walk
// (descents are bounded by the height, leaf chains by non-empty leaves and the caller's limits).
#include "table/index_page.h"

#include <algorithm>

namespace kv::table::kvx {

namespace {

// Encodes, seals and checks index pages, with one checksum routine behind header and tree pages
// alike. The header carries two sums, one over the fixed fields and expression and one over the
// changing state, so the state can be rewritten alone. Encoders fill the fields before they seal,
// and decoders bound a length before hashing with it. Leaf and interior searches rely on the
// counts and strict order that checkPage establishes.
constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ULL;

inline std::uint64_t load64(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

inline std::uint64_t mix(std::uint64_t h, std::uint64_t w) {
  // The multiplier is odd, so multiplying loses nothing modulo 2^64; the shift then feeds high
  // bits back into the low ones, which a product alone never does.
  h ^= w;
  h *= kMul;
  return h ^ (h >> 31);
}

}  // namespace

namespace {

// The checksum of n bytes at data, except that the first 32 bytes (n >= 32) are taken from head.
std::uint32_t checksumWithHead(const char* head, const char* data, std::size_t n, std::uint64_t seed) {
  std::uint64_t a = seed ^ 0x243F6A8885A308D3ULL, b = seed + 0x13198A2E03707344ULL, c = ~seed, d = seed * kMul + 1;
  std::size_t i = 0;
  // The step advances i before it recomputes block, so only the first round reads head. With n =
  // 48 one block is taken and 16 bytes are left for the tail loop; with n = 24 head is never read.
  for (const char* block = head; i + 32 <= n; i += 32, block = data + i) {
    a = mix(a, load64(block));
    b = mix(b, load64(block + 8));
    c = mix(c, load64(block + 16));
    d = mix(d, load64(block + 24));
  }
  std::uint64_t h = mix(mix(mix(a, b), c), d) ^ n;
  // The cast keeps bytes from 0x80 up from being sign-extended where char is signed, which would
  // change the sum between platforms.
  for (; i < n; ++i) h = mix(h, std::uint8_t(data[i]));
  h = mix(h, h >> 17);
  return std::uint32_t(h ^ (h >> 32));
}

// The checksum a tree page carries: of the page with its checksum field zero, without copying it.
std::uint32_t pageChecksum(const Page& p, std::uint32_t pno) {
  char head[32];
  std::memcpy(head, p.d, sizeof head);
  // The checksum field, bytes 12..16, lies inside the 32 copied bytes, so clearing it here leaves
  // the const page untouched.
  put32(head + 12, 0);
  return checksumWithHead(head, p.d, kPageSize, pno);
}

}  // namespace

// Four independent lanes so a page hashes at memory speed; not cryptographic, only to catch torn,
// misplaced and damaged pages.
std::uint32_t checksum(const char* data, std::size_t n, std::uint64_t seed) {
  return checksumWithHead(data, data, n, seed);
}

namespace {
// Covers bytes 32..80 and stores the sum at 80, just outside its own range.
void sealState(char* prefix) { put32(prefix + 80, checksum(prefix + 32, 48, 0x5354415445ULL)); }
}  // namespace

void sealHeader(char* page) {
  // A forged length is clamped for hashing only, to the maximum decodeHeader accepts; the stored
  // field keeps its value.
  std::uint32_t len = std::min<std::uint32_t>(get32(page + 20), 1024);
  put32(page + 24, checksum(page, 24, 1) ^ checksum(page + kExpressionAt, len, 2));
  sealState(page);
}

void encodeState(char* prefix, const HeaderState& s) {
  put64(prefix + 32, s.counter);
  put32(prefix + 40, s.root);
  put32(prefix + 44, s.pageCount);
  put32(prefix + 48, s.freeHead);
  put32(prefix + 52, s.height);
  put64(prefix + 56, s.entryCount);
  put32(prefix + 64, s.flags);
  put32(prefix + 68, s.tableCount);
  put64(prefix + 72, s.tableStamp);
  sealState(prefix);
}

void encodeHeader(char* page, int keyWidth, const std::string& expression, const HeaderState& s) {
  // Bytes that no field or expression covers are written as zeros.
  std::memset(page, 0, kPageSize);
  std::memcpy(page, kMagic, 8);
  put32(page + 8, kVersion);
  put32(page + 12, kPageSize);
  put32(page + 16, std::uint32_t(keyWidth));
  put32(page + 20, std::uint32_t(expression.size()));
  std::memcpy(page + kExpressionAt, expression.data(), expression.size());
  std::uint32_t sum = checksum(page, 24, 1) ^ checksum(page + kExpressionAt, expression.size(), 2);
  put32(page + 24, sum);
  encodeState(page, s);
}

// The fields are stored before the range check, so *s is meaningful only on success.
Status decodeState(const char* prefix, HeaderState* s) {
  if (std::memcmp(prefix, kMagic, 8) != 0) return Status::corrupt("not an index file (bad magic)");
  if (get32(prefix + 80) != checksum(prefix + 32, 48, 0x5354415445ULL))
    return Status::corrupt("header state checksum mismatch");
  s->counter = get64(prefix + 32);
  s->root = get32(prefix + 40);
  s->pageCount = get32(prefix + 44);
  s->freeHead = get32(prefix + 48);
  s->height = get32(prefix + 52);
  s->entryCount = get64(prefix + 56);
  s->flags = get32(prefix + 64);
  s->tableCount = get32(prefix + 68);
  s->tableStamp = get64(prefix + 72);
  // Two pages is the minimum, the header and a root. A freeHead of 0 passes, while a root of 0
  // would be the header itself.
  if (s->pageCount < 2 || s->root == 0 || s->root >= s->pageCount || s->freeHead >= s->pageCount || s->height < 1 ||
      s->height > 64 || (s->flags & ~(kFlagDirty | kFlagInProgress | kFlagTableChanging)) != 0) {
    return Status::corrupt("header state out of range");
  }
  return Status::success();
}

Status decodeHeader(const char* page, std::size_t n, int* keyWidth, std::string* expression, HeaderState* s) {
  if (n < kPageSize) return Status::corrupt("header page truncated");
  if (std::memcmp(page, kMagic, 8) != 0) return Status::corrupt("not an index file (bad magic)");
  if (get32(page + 8) != kVersion || get32(page + 12) != kPageSize)
    return Status::corrupt("unsupported index version or page size");
  std::uint32_t kw = get32(page + 16), len = get32(page + 20);
  // Must precede the checksum, which reads len bytes. At the widest key, 1024, an entry takes 1028
  // bytes and a page still holds 3 entries (4080 / 1028) or 3 separators (4076 / 1032).
  if (kw < 1 || kw > 1024 || len > 1024) return Status::corrupt("key width or expression length out of range");
  std::uint32_t sum = checksum(page, 24, 1) ^ checksum(page + kExpressionAt, len, 2);
  if (get32(page + 24) != sum) return Status::corrupt("header checksum mismatch");
  KV_TRY(decodeState(page, s));
  *keyWidth = int(kw);
  expression->assign(page + kExpressionAt, len);
  return Status::success();
}

int leafLowerBound(const Page& p, const Geometry& g, const char* target) {
  int lo = 0, hi = pageCount(p);
  // Entries before lo are smaller than target, and those from hi on are not. For 10, 20, 30 and
  // target 20, hi drops to 1, lo rises to 1, and the result is 1.
  while (lo < hi) {
    int mid = (lo + hi) >> 1;
    if (std::memcmp(p.d + g.leafAt(mid), target, g.entry) < 0) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

int childFor(const Page& p, const Geometry& g, const char* target) {
  int lo = 0, hi = pageCount(p);
  while (lo < hi) {
    int mid = (lo + hi) >> 1;
    // Equality goes right, because child i+1 starts at separator i itself. With separators 10, 20,
    // 30 and target 20 the result is child 2; using < would descend into child 1 and miss the
    // entry.
    if (std::memcmp(p.d + g.sepAt(mid), target, g.entry) <= 0) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

void sealPage(Page& p, std::uint32_t pno) {
  // The sum is defined over a zero field, so an old value must go first. Any later change to the
  // page needs another seal.
  put32(p.d + 12, 0);
  put32(p.d + 12, checksum(p.d, kPageSize, pno));
}

Status checkPage(const Page& p, std::uint32_t pno, const Geometry& g, const HeaderState& s) {
  if (get32(p.d + 12) != pageChecksum(p, pno))
    return Status::corrupt("page " + std::to_string(pno) + " checksum mismatch");
  auto bad = [&](const char* what) { return Status::corrupt("page " + std::to_string(pno) + ": " + what); };
  int n = pageCount(p);
  switch (pageType(p)) {
    case kLeaf: {
      // The count must be bounded before the loop below uses it to compute offsets into the page.
      if (n > g.leafCap) return bad("too many entries");
      if (n == 0 && pno != s.root) return bad("empty leaf");
      // A link of 0 passes here, unlike a child link, since page 0 is the header and can't be a
      // sibling.
      if (pageNext(p) >= s.pageCount || pagePrev(p) >= s.pageCount || pageNext(p) == pno || pagePrev(p) == pno)
        return bad("sibling link out of range");
      // Equal neighbours are refused as well: the record number is part of the entry, so no two
      // may match.
      for (int i = 1; i < n; ++i)
        if (std::memcmp(p.d + g.leafAt(i - 1), p.d + g.leafAt(i), g.entry) >= 0) return bad("entries out of order");
      return Status::success();
    }
    case kInterior: {
      if (n > g.interiorCap) return bad("too many separators");
      // Runs to n inclusive, as n separators divide n + 1 children; even with no separators child
      // 0 is checked.
      for (int i = 0; i <= n; ++i) {
        std::uint32_t c = get32(p.d + g.childAt(i));
        if (c == 0 || c >= s.pageCount || c == pno) return bad("child link out of range");
      }
      for (int i = 1; i < n; ++i)
        if (std::memcmp(p.d + g.sepAt(i - 1), p.d + g.sepAt(i), g.entry) >= 0) return bad("separators out of order");
      return Status::success();
    }
    case kFree:
      // Only the next link is checked on a free page; its count and prev are ignored.
      if (pageNext(p) >= s.pageCount || pageNext(p) == pno) return bad("free link out of range");
      return Status::success();
    default: return bad("unknown page type");
  }
}

}  // namespace kv::table::kvx
