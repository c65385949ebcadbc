// The names of a folder listed once: a name listed exactly is there, of the kind listed, and one
// listed in no case of its letters is not, both without a lookup; a name listed only in other case
// (a folder whose names may ignore case), one whose kind the listing does not tell, one of another
// folder, and any name where the folder cannot be listed are looked up. The real file system
// lists a folder's names with their kinds, without "." and "..".
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/file.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace kv::platform {
namespace {

// A folder "d/" of fixed names (or one that cannot be listed) that counts the lookups made of it;
// a lookup answers from its own set of names, so a test can tell who answered.
class ListedFolder final : public FileSystem {
 public:
  ListedFolder(std::vector<FolderEntry> listed, std::vector<std::string> there, bool canList)
      : listed_(std::move(listed)), there_(std::move(there)), canList_(canList) {}
  int lookups = 0;
  IoResult open(const std::string& path, OpenMode, std::unique_ptr<File>*) override {
    return IoResult::failure(path + ": not in this test");
  }
  bool exists(const std::string& path) override {
    ++lookups;
    return std::find(there_.begin(), there_.end(), path) != there_.end();
  }
  FileKind kind(const std::string& path) override { return exists(path) ? FileKind::Regular : FileKind::Missing; }
  bool listFolder(const std::string& folder, std::vector<FolderEntry>* entries) override {
    if (!canList_ || folder != "d/") return false;
    *entries = listed_;
    return true;
  }
  IoResult remove(const std::string&) override { return IoResult::success(); }
  IoResult rename(const std::string&, const std::string&) override { return IoResult::success(); }

 private:
  std::vector<FolderEntry> listed_;
  std::vector<std::string> there_;
  bool canList_;
};

TEST(FolderNames, AnswersFromTheListingAndLooksUpOnlyWhatItCannotTell) {
  struct Case {
    const char* path;
    bool canList;
    FileKind kind;
    int lookups;      // of exists()
    int kindLookups;  // of kind()
  } cases[] = {
      {"d/softwre.dbf", true, FileKind::Regular, 0, 0},  // listed exactly
      {"d/softwre.kvj", true, FileKind::Missing, 0, 0},  // listed in no case
      {"d/SOFTWRE.KVJ", true, FileKind::Missing, 0, 0},
      {"d/fifo.dbf", true, FileKind::Other, 0, 0},        // listed as a pipe
      {"d/linked.dbf", true, FileKind::Regular, 0, 1},    // listed without a kind: its kind is looked up
      {"d/system.dbf", true, FileKind::Regular, 1, 1},    // listed as SYSTEM.DBF: the lookup decides
      {"d/vendor.dbf", true, FileKind::Missing, 1, 1},    // listed as VENDOR.DBF on a folder that minds case
      {"e/softwre.dbf", true, FileKind::Regular, 1, 1},   // another folder
      {"d/sub/x.dbf", true, FileKind::Missing, 1, 1},     // a name in a folder below
      {"d/softwre.kvj", false, FileKind::Missing, 1, 1},  // no listing
      {"d/softwre.dbf", false, FileKind::Regular, 1, 1},
  };
  for (const Case& c : cases) {
    for (bool askKind : {false, true}) {
      ListedFolder fs({{"softwre.dbf", FileKind::Regular},
                       {"SYSTEM.DBF", FileKind::Regular},
                       {"VENDOR.DBF", FileKind::Regular},
                       {"fifo.dbf", FileKind::Other},
                       {"linked.dbf", std::nullopt}},
                      {"d/softwre.dbf", "d/system.dbf", "d/linked.dbf", "e/softwre.dbf"}, c.canList);
      FolderNames names(fs, "d/");
      const std::string what = std::string(c.path) + (c.canList ? "" : " (no listing)") + (askKind ? ", kind" : "");
      if (askKind) EXPECT_EQ(names.kind(c.path), c.kind) << what;
      else EXPECT_EQ(names.exists(c.path), c.kind != FileKind::Missing) << what;
      EXPECT_EQ(fs.lookups, askKind ? c.kindLookups : c.lookups) << what;
    }
  }
}

TEST(FolderNames, ARemovalThroughItEndsTheListingsUse) {
  ListedFolder fs({{"softwre.new.dbf", FileKind::Regular}}, {}, true);
  FolderNames names(fs, "d/");
  EXPECT_TRUE(names.exists("d/softwre.new.dbf"));
  ASSERT_TRUE(names.remove("d/softwre.new.dbf"));
  EXPECT_FALSE(names.exists("d/softwre.new.dbf"));
  EXPECT_EQ(fs.lookups, 1);
}

TEST(FolderNames, TheRealFileSystemListsEveryNameOfTheFolderWithItsKind) {
  test::TempDir dir;
  test::writeWhole(dir.file("a.dbf"), "x");
  std::filesystem::create_directory(dir.file("B.KVX"));
  std::vector<FolderEntry> entries;
  ASSERT_TRUE(posixFileSystem().listFolder(dir.file(""), &entries));
  std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "B.KVX");
  EXPECT_EQ(entries[1].name, "a.dbf");
  FolderNames names(posixFileSystem(), dir.file(""));
  EXPECT_EQ(names.kind(dir.file("B.KVX")), FileKind::Directory);
  EXPECT_EQ(names.kind(dir.file("a.dbf")), FileKind::Regular);
  EXPECT_EQ(names.kind(dir.file("c.dbf")), FileKind::Missing);
  EXPECT_FALSE(posixFileSystem().listFolder(dir.file("missing/"), &entries));
}

}  // namespace
}  // namespace kv::platform
