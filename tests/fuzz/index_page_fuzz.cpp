// Opens fuzzed bytes as an index file and walks it: scans both ways, seeks, a few changes and a
// rescan. Any outcome but a crash, a hang or a sanitizer report is fine. The first byte picks
// whether the header and pages are resealed first, so that the structural checks behind the
// checksums are reached too.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "table/index_file.h"
#include "table/index_page.h"
#include "table/index_test_fs.h"

namespace {

using kv::table::IndexFile;
namespace kvx = kv::table::kvx;

void walk(IndexFile& ix, const std::string& seed) {
  auto c = ix.cursor();
  int steps = 0;
  for (auto st = c.first(); st.isOk() && c.onEntry() && steps < 200000; st = c.next()) ++steps;
  for (auto st = c.last(); st.isOk() && c.onEntry() && steps < 400000; st = c.prev()) ++steps;
  for (std::size_t i = 0; i + 4 <= seed.size() && i < 64; i += 4) {
    bool matched = false;
    (void)c.seek(seed.substr(i, 1 + seed[i] % 8), &matched);
    (void)c.next();
    (void)c.prev();
    if (c.onEntry()) (void)c.seekExact(std::string(c.key()), c.recno() + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t mode = data[0];
  std::string img(reinterpret_cast<const char*>(data + 1), size - 1);
  if (mode & 1) {
    if (img.size() >= kvx::kPageSize) kvx::sealHeader(img.data());
    for (std::size_t at = kvx::kPageSize; at + kvx::kPageSize <= img.size(); at += kvx::kPageSize) {
      kvx::Page p;
      std::memcpy(p.d, img.data() + at, kvx::kPageSize);
      kvx::sealPage(p, std::uint32_t(at / kvx::kPageSize));
      std::memcpy(img.data() + at, p.d, kvx::kPageSize);
    }
  }
  kv::test::MemFileSystem fs;
  std::unique_ptr<kv::platform::File> f;
  if (!fs.open("f.kvx", kv::platform::OpenMode::Create, &f)) return 0;
  (void)f->write(0, img);
  f.reset();
  std::unique_ptr<IndexFile> ix;
  if (!IndexFile::open(fs, "f.kvx", &ix).isOk()) return 0;
  ix->setCacheLimit(1 + mode % 7);
  const std::string seed = img.substr(img.size() > 4200 ? 4200 : 0, 256);
  walk(*ix, seed);
  std::string key(std::size_t(ix->keyWidth()), 'k');
  for (int i = 0; i < 8; ++i) {
    key[std::size_t(i) % key.size()] = char('a' + i);
    if (mode & 2) (void)ix->insert(key, std::uint32_t(i));
    else (void)ix->remove(key, std::uint32_t(i));
  }
  walk(*ix, seed);
  return 0;
}
