// The names of a folder listed once: a name listed exactly is there and one listed in no case of
// its letters is not, both without a lookup; a name listed only in other case (a folder whose
// names may ignore case), one of another folder, and any name where the folder cannot be listed
// are looked up. The real file system lists a folder's names without "." and "..".
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/file.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace kv::platform {
namespace {

// A folder "d/" of fixed names (or one that cannot be listed) that counts the lookups made of it;
// a lookup answers from its own set of names, so a test can tell who answered.
class ListedFolder final : public FileSystem {
 public:
  ListedFolder(std::vector<std::string> listed, std::vector<std::string> there, bool canList)
      : listed_(std::move(listed)), there_(std::move(there)), canList_(canList) {}
  int lookups = 0;
  IoResult open(const std::string& path, OpenMode, std::unique_ptr<File>*) override {
    return IoResult::failure(path + ": not in this test");
  }
  bool exists(const std::string& path) override {
    ++lookups;
    return std::find(there_.begin(), there_.end(), path) != there_.end();
  }
  bool listFolder(const std::string& folder, std::vector<std::string>* names) override {
    if (!canList_ || folder != "d/") return false;
    *names = listed_;
    return true;
  }
  IoResult remove(const std::string&) override { return IoResult::success(); }
  IoResult rename(const std::string&, const std::string&) override { return IoResult::success(); }

 private:
  std::vector<std::string> listed_, there_;
  bool canList_;
};

TEST(FolderNames, AnswersFromTheListingAndLooksUpOnlyWhatItCannotTell) {
  struct Case {
    const char* path;
    bool canList;
    bool there;
    int lookups;
  } cases[] = {
      {"d/softwre.dbf", true, true, 0},                                     // listed exactly
      {"d/softwre.kvj", true, false, 0},                                    // listed in no case
      {"d/SOFTWRE.KVJ", true, false, 0},  {"d/system.dbf", true, true, 1},  // listed as SYSTEM.DBF: the lookup decides
      {"d/vendor.dbf", true, false, 1},    // listed as VENDOR.DBF on a folder that minds case
      {"e/softwre.dbf", true, true, 1},    // another folder
      {"d/sub/x.dbf", true, false, 1},     // a name in a folder below
      {"d/softwre.kvj", false, false, 1},  // no listing
      {"d/softwre.dbf", false, true, 1},
  };
  for (const Case& c : cases) {
    ListedFolder fs({"softwre.dbf", "SYSTEM.DBF", "VENDOR.DBF"}, {"d/softwre.dbf", "d/system.dbf", "e/softwre.dbf"},
                    c.canList);
    FolderNames names(fs, "d/");
    EXPECT_EQ(names.exists(c.path), c.there) << c.path << (c.canList ? "" : " (no listing)");
    EXPECT_EQ(fs.lookups, c.lookups) << c.path << (c.canList ? "" : " (no listing)");
  }
}

TEST(FolderNames, TheRealFileSystemListsEveryNameOfTheFolder) {
  test::TempDir dir;
  test::writeWhole(dir.file("a.dbf"), "x");
  test::writeWhole(dir.file("B.KVX"), "y");
  std::vector<std::string> names;
  ASSERT_TRUE(posixFileSystem().listFolder(dir.file(""), &names));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"B.KVX", "a.dbf"}));
  EXPECT_FALSE(posixFileSystem().listFolder(dir.file("missing/"), &names));
}

}  // namespace
}  // namespace kv::platform
