// Index files keep their owner, group and mode through every rebuild that writes a new file
// beside the old one and renames it into place (Reorganize/Sort, the list clean-up, file creation
// with its upgrade, a damaged index rebuilt on open), and a new index file takes its table's: a
// folder shared by a group stays writable by the group when root runs the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "store/file_access.h"
#include "store/file_creation.h"
#include "store/reorganise.h"
#include "store_fixture.h"
#include "support/file_bytes.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;
using namespace kv::store;

constexpr uid_t kOwner = 12345;
constexpr gid_t kGroup = 12345;
constexpr mode_t kMode = 0660;

bool endsWith(const std::string& s, const char* tail) {
  const std::string t(tail);
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

// The data files of the folder (not the station's work files).
std::vector<fs::path> dataFiles(const fs::path& folder, const char* extension) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("stat0", 0) != 0 && endsWith(name, extension)) out.push_back(e.path());
  }
  return out;
}

TEST(FileIdentityTest, TableMemoAndIndexFilesKeepOwnerGroupAndModeThroughEveryRebuild) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to another owner needs root";
  struct Case {
    const char* name;
    std::function<void(StoreFixture&)> run;
  } cases[] = {
      {"Reorganize/Sort", [](StoreFixture&) { FSORT(); }},
      {"the list clean-up", [](StoreFixture&) { ZFSORT(); }},
      {"file creation with its upgrade", [](StoreFixture&) { KOVAC(); }},
      {"a damaged index rebuilt on open",
       [](StoreFixture& f) {
         writeWhole((f.sh.folder.path() / "system01.kvx").string(), "not an index file");
         OwnerScope scope("SYSTEM");
         (void)ZOF("system", {"system01"});
       }},
      {"a missing index made on open",
       [](StoreFixture& f) {
         fs::remove(f.sh.folder.path() / "system02.kvx");
         OwnerScope scope("SYSTEM");
         (void)ZOF("system", {"system02"});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreFixture f;
    KOVAC();
    appendRecords("system", "sys_no", {"B", "A", "C"});
    const fs::path folder = f.sh.folder.path();
    for (const char* ext : {".dbf", ".dbt", ".kvx"})
      for (const fs::path& p : dataFiles(folder, ext)) {
        ASSERT_EQ(::chown(p.c_str(), kOwner, kGroup), 0) << p;
        ASSERT_EQ(::chmod(p.c_str(), kMode), 0) << p;
      }
    c.run(f);
    EXPECT_EQ(st().lastError, "");
    EXPECT_GE(dataFiles(folder, ".kvx").size(), 13u);
    std::vector<fs::path> files;
    for (const char* ext : {".dbf", ".dbt", ".kvx"})
      for (const fs::path& p : dataFiles(folder, ext)) files.push_back(p);
    for (const fs::path& p : files) {
      struct stat now;
      ASSERT_EQ(::stat(p.c_str(), &now), 0) << p;
      EXPECT_EQ(now.st_uid, kOwner) << p;
      EXPECT_EQ(now.st_gid, kGroup) << p;
      EXPECT_EQ(now.st_mode & 07777, kMode) << p;
    }
    EXPECT_TRUE(fs::exists(folder / "system02.kvx"));
  }
}

}  // namespace
}  // namespace kv::test
