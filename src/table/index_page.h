// The byte layout of ".kvx" index files: the header page and the tree pages, their checksums and
// the checks a page passes before the tree code trusts it. Only index_file.cpp (and the fuzz and
// unit tests, which seal hand-made pages) use this.
//
// Header page (page 0), little-endian:
//   0  magic "KVXINDEX"          8  u32 version (2)         12 u32 page size (4096)
//   16 u32 key width            20 u32 expression length    24 u32 checksum of 0..24 + expression
//   32 u64 change counter       40 u32 root page            44 u32 page count (incl. header)
//   48 u32 free list head       52 u32 height (1: root is a leaf)
//   56 u64 entry count          64 u32 flags (1 dirty, 2 change in progress, 4 table being changed)
//   68 u32 table record count   72 u64 table stamp (the state of the table the entries reflect,
//                               see "table state" in index_file.cpp)
//   80 u32 checksum of 32..80   256 expression text
// Version 1 files (without the table state) do not open: they are rebuilt from their table.
// Tree page: 0 u8 type (1 leaf, 2 interior, 3 free), 2 u16 count, 4 u32 next (right sibling of a
// leaf, next free page), 8 u32 prev (left sibling of a leaf), 12 u32 checksum (of the page with
// this field zero, seeded with the page number, so a page written to the wrong place is caught).
//   leaf:     16 + i*E: entry i                       (E = key width + 4)
//   interior: 16 u32 child 0, 20 + i*(E+4): separator i, then u32 child i+1
// An entry is the key followed by the record number big-endian, so one memcmp over E bytes orders
// entries by (key, recno). Child i+1 holds the entries >= separator i and < separator i+1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "table/byte_order.h"
#include "table/status.h"

namespace kv::table::kvx {

constexpr std::uint32_t kPageSize = 4096;
constexpr std::uint32_t kVersion = 2;
constexpr char kMagic[8] = {'K', 'V', 'X', 'I', 'N', 'D', 'E', 'X'};
constexpr std::size_t kStatePrefix = 88;               // bytes of the header read on every check
constexpr std::size_t kStateAt = 32, kStateSize = 52;  // the state part (32..84), written as one
constexpr std::size_t kExpressionAt = 256;
constexpr std::uint32_t kFlagDirty = 1;
constexpr std::uint32_t kFlagInProgress = 2;
constexpr std::uint32_t kFlagTableChanging = 4;
constexpr std::size_t kPageHead = 16;

// Lock bytes far beyond any data: the tree lock (shared while reading, exclusive while changing),
// the presence byte every open holds shared for its lifetime and the change byte every open holds
// shared while its change of the table is in flight (see "table state" in index_file.cpp).
constexpr std::uint64_t kTreeLock = 0x7FFFFFFF00000000ULL;
constexpr std::uint64_t kPresenceLock = kTreeLock + 1;
constexpr std::uint64_t kChangeLock = kTreeLock + 2;

enum PageType : std::uint8_t { kLeaf = 1, kInterior = 2, kFree = 3 };

struct alignas(64) Page {
  char d[kPageSize];
};

// Sizes that follow from the key width.
struct Geometry {
  int keyWidth;
  std::size_t entry;  // keyWidth + 4
  int leafCap;
  int interiorCap;
  explicit Geometry(int kw)
      : keyWidth(kw),
        entry(std::size_t(kw) + 4),
        leafCap(int((kPageSize - kPageHead) / entry)),
        interiorCap(int((kPageSize - kPageHead - 4) / (entry + 4))) {}
  std::size_t leafAt(int i) const { return kPageHead + std::size_t(i) * entry; }
  std::size_t sepAt(int i) const { return kPageHead + 4 + std::size_t(i) * (entry + 4); }
  std::size_t childAt(int i) const { return i == 0 ? kPageHead : sepAt(i - 1) + entry; }
};

inline std::uint8_t pageType(const Page& p) { return std::uint8_t(p.d[0]); }
inline int pageCount(const Page& p) { return get16(p.d + 2); }
inline std::uint32_t pageNext(const Page& p) { return get32(p.d + 4); }
inline std::uint32_t pagePrev(const Page& p) { return get32(p.d + 8); }
inline void setType(Page& p, std::uint8_t t) {
  p.d[0] = char(t);
  p.d[1] = 0;
}
inline void setCount(Page& p, int n) { put16(p.d + 2, std::uint16_t(n)); }
inline void setNext(Page& p, std::uint32_t v) { put32(p.d + 4, v); }
inline void setPrev(Page& p, std::uint32_t v) { put32(p.d + 8, v); }

// The position of the first leaf entry >= target (entry bytes); pageCount when every entry is smaller.
int leafLowerBound(const Page& p, const Geometry& g, const char* target);
// The child of an interior page whose range holds target: the number of separators <= target.
int childFor(const Page& p, const Geometry& g, const char* target);
inline std::uint32_t childOf(const Page& p, const Geometry& g, int i) { return get32(p.d + g.childAt(i)); }

struct HeaderState {
  std::uint64_t counter = 0;
  std::uint32_t root = 0, pageCount = 0, freeHead = 0, height = 0;
  std::uint64_t entryCount = 0;
  std::uint32_t flags = 0;
  std::uint32_t tableCount = 0;
  std::uint64_t tableStamp = 0;
};

std::uint32_t checksum(const char* data, std::size_t n, std::uint64_t seed);

// Fills a whole header page.
void encodeHeader(char* page, int keyWidth, const std::string& expression, const HeaderState& s);
// Rewrites the state part (bytes 32..84) of a header prefix.
void encodeState(char* prefix, const HeaderState& s);
// Checks a header page (n bytes read from offset 0) and decodes it; Corrupt saying what is wrong
// (without the file's name, which the caller adds) on any fault.
Status decodeHeader(const char* page, std::size_t n, int* keyWidth, std::string* expression, HeaderState* s);
// Checks the first kStatePrefix bytes for magic and state checksum and decodes the state.
Status decodeState(const char* prefix, HeaderState* s);

// Recomputes both header checksums over the fields as they stand (for tests that forge headers).
void sealHeader(char* page);
// Stamps the checksum of a tree page that will be written as page pno.
void sealPage(Page& p, std::uint32_t pno);
// Checks a tree page read from page pno: checksum, type, count within capacity, entries strictly
// ascending, page links inside the file. rootPage: a leaf may be empty only as the root.
Status checkPage(const Page& p, std::uint32_t pno, const Geometry& g, const HeaderState& s);

}  // namespace kv::table::kvx
