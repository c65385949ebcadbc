// The station's work files: one spelling on disk, the lock that keeps a running program's work
// files from the clean-up and from a second program of the station, and no half-written copy
// left by a full disk.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

#include "store/catalogue.h"
#include "store/file_access.h"
#include "store/file_creation.h"
#include "store/reorganise.h"
#include "store/upgrade.h"
#include "store/work_files.h"
#include "store_fixture.h"
#include "support/fault_fs.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;
using namespace kv::store;
using values::Value;

std::set<std::string> filesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// Names with a capital letter.
std::set<std::string> notInSmallLetters(const fs::path& folder) {
  std::set<std::string> out;
  for (const std::string& name : filesIn(folder))
    for (char c : name)
      if (c >= 'A' && c <= 'Z') out.insert(name);
  return out;
}

// The work files of the default station STAT0 (and its lock file) that exist.
std::set<std::string> workFilesIn(const fs::path& folder) {
  std::set<std::string> out;
  for (const std::string& name : filesIn(folder))
    if (name.rfind("stat0", 0) == 0 && name != "stat0.lck") out.insert(name);
  return out;
}

// Copies a rewrite builds beside a table or an index file, and journals of replacements.
std::set<std::string> leftovers(const fs::path& folder) {
  std::set<std::string> out;
  for (const std::string& name : filesIn(folder))
    if (name.find(".new") != std::string::npos || name.find(".kvj") != std::string::npos) out.insert(name);
  return out;
}

void prepare(int records) {
  KOVAC();
  std::vector<Value> memos;
  for (int i = 1; i <= records; ++i) memos.emplace_back("memo " + std::to_string(i));
  appendRecords("softwre", "comments", memos);
}

TEST(WorkFilesTest, EveryFileTheStoreMakesIsInSmallLetters) {
  StoreFixture f;
  setWorkFileNames("BobAAAA");
  prepare(12);
  KOVAC();  // now every table exists: each is upgraded through TEMP1 ... TEMP3
  EXPECT_EQ(notInSmallLetters(f.sh.folder.path()), std::set<std::string>{});
  EXPECT_TRUE(f.exists("bobaaaa.dbf"));
  EXPECT_TRUE(f.exists("bobaaaa.lck"));
}

// Runs body in a child process that holds the station's work files until told to go on; the
// child's exit status is 0 when body ran without a test failure.
class SecondProgram {
 public:
  explicit SecondProgram(const std::function<void()>& body) {
    if (pipe(held_) != 0 || pipe(go_) != 0) ADD_FAILURE() << "no pipe";
    pid_ = fork();
    if (pid_ == 0) {
      StoreRuntime own(platform::posixFileSystem(), nullptr);
      StoreScope scope(own);
      {
        WorkFileUse use;
        char c = 'h';
        if (write(held_[1], &c, 1) != 1 || read(go_[0], &c, 1) != 1) _exit(2);
        body();
      }
      _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    char c = 0;
    EXPECT_EQ(read(held_[0], &c, 1), 1);  // it holds them now
  }
  // Lets the child go on and waits for its end; its exit status.
  int finish() {
    char c = 'g';
    EXPECT_EQ(write(go_[1], &c, 1), 1);
    int status = 0;
    waitpid(pid_, &status, 0);
    for (int fd : {held_[0], held_[1], go_[0], go_[1]}) close(fd);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  }

 private:
  int held_[2]{-1, -1}, go_[2]{-1, -1};
  pid_t pid_ = -1;
};

TEST(WorkFilesTest, ASecondProgramOfTheStationKeepsItsWorkFilesAndWaitsForThem) {
  StoreFixture f;
  prepare(30);
  f.sh.writeFile("stat0b.dbf");  // left by a killed run
  SecondProgram second([] { FSORT(); });
  // The clean-up of this program erases nothing while the other holds them.
  EXPECT_FALSE(eraseWorkFiles("STAT0"));
  EXPECT_TRUE(f.exists("stat0b.dbf"));
  // This program's own Reorganize/Sort waits until the other one is done with them.
  std::vector<std::string> waits;
  int status = -1;
  st().onPause = [&](std::string_view message) {
    waits.emplace_back(message);
    if (status < 0) status = second.finish();
  };
  FSORT();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(waits, std::vector<std::string>{"Waiting for exclusive use of file stat0. Please wait..."});
  EXPECT_EQ(f.visibleCount("softwre"), 30u);
  EXPECT_TRUE(eraseWorkFiles("STAT0"));
  EXPECT_EQ(workFilesIn(f.sh.folder.path()), std::set<std::string>{});
}

// The real file system, remembering the names asked about one at a time and those removed.
class AskedNames final : public platform::FileSystem {
 public:
  platform::IoResult open(const std::string& path, platform::OpenMode mode,
                          std::unique_ptr<platform::File>* out) override {
    return base_.open(path, mode, out);
  }
  bool exists(const std::string& path) override {
    asked.insert(path);
    return base_.exists(path);
  }
  platform::FileKind kind(const std::string& path) override {
    asked.insert(path);
    return base_.kind(path);
  }
  bool listFolder(const std::string& folder, std::vector<platform::FolderEntry>* entries) override {
    return base_.listFolder(folder, entries);
  }
  platform::IoResult remove(const std::string& path) override {
    removed.insert(path);
    return base_.remove(path);
  }
  platform::IoResult rename(const std::string& from, const std::string& to) override { return base_.rename(from, to); }
  std::set<std::string> asked, removed;

 private:
  platform::FileSystem& base_ = platform::posixFileSystem();
};

std::string folded(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

// The clean-up at start-up asks the folder's listing which of its ninety-odd names (journals of
// every table, five work tables in two spellings) are there: it looks up alone only another
// spelling of a file that is there, and removes only the work files there are.
TEST(WorkFilesTest, TheCleanUpAsksOneListingAndRemovesOnlyTheWorkFilesThere) {
  StoreFixture f;
  prepare(3);
  f.sh.writeFile("stat0b.dbf");  // left by a killed run
  f.sh.writeFile("STAT0C.DBT");  // by an earlier version's killed run
  const std::set<std::string> there = filesIn(f.sh.folder.path());
  std::set<std::string> workFiles = workFilesIn(f.sh.folder.path());
  workFiles.insert("STAT0C.DBT");
  std::set<std::string> thereFolded;
  for (const std::string& name : there) thereFolded.insert(folded(name));
  AskedNames files;
  store::StoreRuntime runtime(files, &f.sh.clock);
  store::StoreScope scope(runtime);
  ASSERT_TRUE(eraseWorkFiles("STAT0"));
  EXPECT_EQ(files.removed, workFiles);
  for (const std::string& name : files.asked)
    EXPECT_TRUE(thereFolded.count(folded(name))) << name << " was looked up alone";
  EXPECT_EQ(workFilesIn(f.sh.folder.path()), std::set<std::string>{});
  EXPECT_FALSE(f.exists("STAT0C.DBT"));
}

// Runs op on a copy of the prepared folder for every n, with the n-th and every later write,
// sync, rename or creation failing (a full disk); after each failed run no half-written file is
// left, and the next start leaves no work file and the whole table.
void fillTheDiskAtEveryStep(const std::function<void()>& op) {
  StoreFixture f;
  f.sh.terminal.idleLimitMs = std::int64_t{1} << 50;  // every failure waits in its message box
  prepare(12);
  const fs::path folder = f.sh.folder.path();
  const fs::path saved = folder.parent_path() / (folder.filename().string() + "-saved");
  fs::create_directory(saved);
  for (const std::string& name : filesIn(folder)) fs::copy_file(folder / name, saved / name);
  auto restore = [&] {
    for (const std::string& name : filesIn(folder)) fs::remove(folder / name);
    for (const std::string& name : filesIn(saved)) fs::copy_file(saved / name, folder / name);
  };
  FaultFileSystem faults(platform::posixFileSystem());
  long total = 0;
  {
    StoreRuntime counting(faults, &f.sh.clock);
    StoreScope scope(counting);
    op();
    total = faults.operations();
  }
  int failedRuns = 0;
  for (long n = 1; n <= total; ++n) {
    SCOPED_TRACE(n);
    restore();
    bool failed = false;
    {
      StoreRuntime faulty(faults, &f.sh.clock);
      StoreScope scope(faulty);
      faults.fullDiskAt(n);
      op();
      failed = faults.failed();
      faults.failAt(0);
    }
    if (!failed) continue;
    ++failedRuns;
    // A replacement that was decided but cut off keeps its source until the next start.
    bool pending = false;
    for (const std::string& name : filesIn(folder)) pending = pending || name.find(".kvj") != std::string::npos;
    if (!pending) {
      EXPECT_EQ(leftovers(folder), std::set<std::string>{});
    }
    // A work table that is still there is complete (TEMP stays for the end of the run), unless a
    // decided replacement has moved part of it into place already: its next open completes it.
    for (const std::string& name : workFilesIn(folder)) {
      if (pending || name.size() < 4 || name.substr(name.size() - 4) != ".dbf") continue;
      OtherStation reader;
      table::OpenOptions options;
      options.shared = true;
      options.readOnly = true;
      table::Status s = reader.engine.open(name, options);
      EXPECT_TRUE(s) << s.message();
    }
    EXPECT_TRUE(eraseWorkFiles("STAT0"));
    EXPECT_EQ(workFilesIn(folder), std::set<std::string>{});
    EXPECT_EQ(leftovers(folder), std::set<std::string>{});
    EXPECT_EQ(f.visibleCount("softwre"), 12u);
    if (::testing::Test::HasFailure()) break;
  }
  fs::remove_all(saved);
  EXPECT_GT(failedRuns, 0);
}

TEST(WorkFilesTest, AFullDiskDuringReorganizeLeavesNoHalfWrittenCopy) {
  fillTheDiskAtEveryStep([] { FSORT(); });
}

TEST(WorkFilesTest, AFullDiskDuringAnUpgradeLeavesNoHalfWrittenCopy) {
  fillTheDiskAtEveryStep([] {
    OwnerScope owner("TEST");
    if (!createTable(workFile(0), structureFields()) || !ZOFE(workFile(0))) return;
    appendDescription(findTable("softwre")->fields);
    ZCSFILES();
    ZUPSTRUC("softwre", workFile(0));
  });
}

}  // namespace
}  // namespace kv::test
