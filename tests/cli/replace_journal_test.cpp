// Replacement journals ("<table>.kvj") as a plain read of a table meets them: one that names
// anything but its own table's files and their work copies is refused by name with nothing
// changed, inside the folder or outside it; and the journals of a group replaced together (an
// import's code tables and its rows' table) are finished or rolled back as one.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/cli_run.h"
#include "table/engine.h"
#include "table/table_replace.h"

namespace kv::test {
namespace {

using values::Value;

struct CraftedJournal {
  const char* what;
  std::string text;  // OUT stands for the absolute path of a file beside the data folder
};

TEST(ReplaceJournal, AJournalNamingAnythingButItsOwnTablesFilesIsRefusedAndChangesNothing) {
  DataFixture f;
  f.add("softwre", {{{"sys_no", Value(std::string("SYS1"))}, {"prodname", Value(std::string("Kept"))}}});
  f.add("hardwre", {{{"sys_no", Value(std::string("SYS1"))}}});
  const std::string folder = folderOf(f);
  const std::string outside = f.sh.folder.path().parent_path().string() + "/" + std::to_string(::getpid()) + "_outside";
  const std::string relativeOutside = "../" + std::filesystem::path(outside).filename().string();
  writeWhole(folder + "/softwre.new.dbf", "a work copy");
  writeWhole(folder + "/softwre.new.dbt", "its memo");
  std::filesystem::create_directory(folder + "/sub");
  writeWhole(folder + "/sub/softwre.new.dbf", "in a folder");

  const std::vector<CraftedJournal> cases = {
      {"a file outside removed through ../", "kvj1\nD\t" + relativeOutside + "\n"},
      {"a file outside removed by its absolute path", "kvj1\nD\tOUT\n"},
      {"a file outside renamed over the table", "kvj1\nR\t" + relativeOutside + "\tsoftwre.dbf\n"},
      {"another table renamed over this one", "kvj1\nR\thardwre.dbf\tsoftwre.dbf\n"},
      {"this table's copy renamed over another table", "kvj1\nR\tsoftwre.new.dbf\thardwre.dbf\n"},
      {"another table's file removed", "kvj1\nD\thardwre.dbf\n"},
      {"a name with a folder", "kvj1\nR\tsub/softwre.new.dbf\tsoftwre.dbf\n"},
      {"the table itself removed", "kvj1\nR\tsoftwre.new.dbt\tsoftwre.dbt\nD\tsoftwre.dbf\n"},
      {"a memo copy renamed over the table", "kvj1\nR\tsoftwre.new.dbt\tsoftwre.dbf\n"},
      {"a good step before a refused one", "kvj1\nR\tsoftwre.new.dbt\tsoftwre.dbt\nD\tOUT\n"},
      {"the table's file twice", "kvj1\nR\tsoftwre.new.dbf\tsoftwre.dbf\nR\tsoftwre.new.dbf\tsoftwre.dbf\n"},
      {"a group led from outside", "kvj1\nR\tsoftwre.new.dbf\tsoftwre.dbf\nL\t../x\n"},
      {"a follower outside", "kvj1\nR\tsoftwre.new.dbf\tsoftwre.dbf\nF\t" + relativeOutside + "\n"},
  };
  for (const CraftedJournal& c : cases) {
    std::string text = c.text;
    for (auto at = text.find("OUT"); at != std::string::npos; at = text.find("OUT")) text.replace(at, 3, outside);
    writeWhole(outside, "not the program's");
    writeWhole(folder + "/softwre.kvj", text);
    const auto before = folderBytes(folder);
    RunResult r = runKovasto({"--data", folder, "--export", "softwre"});
    EXPECT_NE(r.status, 0) << c.what;
    EXPECT_NE(r.err.find("journal " + folder + "/softwre.kvj names \""), std::string::npos) << c.what << ": " << r.err;
    EXPECT_NE(r.err.find("nothing was changed"), std::string::npos) << c.what << ": " << r.err;
    EXPECT_EQ(folderBytes(folder), before) << c.what;
    EXPECT_TRUE(std::filesystem::exists(outside)) << c.what;
    EXPECT_TRUE(std::filesystem::exists(folder + "/sub/softwre.new.dbf")) << c.what;
  }
  std::filesystem::remove(outside);
  // A FIFO in the journal's place is not read (that would wait for a writer for ever).
  std::filesystem::remove(folder + "/softwre.kvj");
  ASSERT_EQ(::mkfifo((folder + "/softwre.kvj").c_str(), 0600), 0);
  RunResult fifo = runKovasto({"--data", folder, "--export", "softwre"});
  EXPECT_NE(fifo.status, 0);
  EXPECT_NE(fifo.err.find("journal " + folder + "/softwre.kvj is not a plain file"), std::string::npos) << fifo.err;
  // Without the journal the table reads as it was.
  std::filesystem::remove(folder + "/softwre.kvj");
  RunResult r = runKovasto({"--data", folder, "--export", "softwre"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Kept"), std::string::npos);
}

// A code table's journal of an import (a follower, led by the software table) as a crash left it.
struct Group {
  DataFixture f;
  std::string folder = folderOf(f);
  Group() {
    f.add("types", {{{"mtype", Value(std::string("WP"))}}});
    f.add("softwre", {{{"prodname", Value(std::string("Old"))}}});
    // Each copy holds one record more than its table.
    for (const auto& [table, field, value] : {std::tuple{"types", "mtype", "NEW"}, {"softwre", "prodname", "New"}}) {
      const auto saved = folderBytes(folder);
      f.add(table, {{{field, Value(std::string(value))}}});
      for (const char* ext : {".dbf", ".dbt"}) {
        const std::string name = std::string(table) + ext;
        if (!saved.count(name)) continue;
        std::filesystem::copy_file(folder + "/" + name, folder + "/" + table + ".imp" + ext);
        writeWhole(folder + "/" + name, saved.at(name));
      }
    }
    writeWhole(folder + "/types.kvj", "kvj1\nD\ttypes.dbt\nR\ttypes.imp.dbf\ttypes.dbf\nL\tsoftwre\n");
  }
  void leaderDecided() {
    writeWhole(folder + "/softwre.kvj",
               "kvj1\nR\tsoftwre.imp.dbt\tsoftwre.dbt\nR\tsoftwre.imp.dbf\tsoftwre.dbf\nF\ttypes\n");
  }
  bool leftOver() {
    for (const char* name : {"types.kvj", "softwre.kvj", "types.imp.dbf", "softwre.imp.dbf", "softwre.imp.dbt"})
      if (std::filesystem::exists(folder + "/" + name)) return true;
    return false;
  }
};

TEST(ReplaceJournal, AFollowerWithoutItsLeadersJournalIsRolledBackAndWithItTheWholeGroupIsFinished) {
  {
    Group g;  // the leader's journal was never written: not decided
    EXPECT_EQ(g.f.rows("types", {"mtype"}), (std::vector<std::string>{"WP"}));
    EXPECT_EQ(g.f.rows("softwre", {"prodname"}), (std::vector<std::string>{"Old"}));
    EXPECT_FALSE(std::filesystem::exists(g.folder + "/types.kvj"));
    EXPECT_FALSE(std::filesystem::exists(g.folder + "/types.imp.dbf"));
  }
  {
    Group g;  // decided: the follower's open finishes the leader too
    g.leaderDecided();
    EXPECT_EQ(g.f.rows("types", {"mtype"}), (std::vector<std::string>{"WP", "NEW"}));
    EXPECT_FALSE(g.leftOver());
    EXPECT_EQ(g.f.rows("softwre", {"prodname"}), (std::vector<std::string>{"Old", "New"}));
  }
  {
    Group g;  // decided, met from the leader: the follower is finished first
    g.leaderDecided();
    EXPECT_EQ(g.f.rows("softwre", {"prodname"}), (std::vector<std::string>{"Old", "New"}));
    EXPECT_FALSE(g.leftOver());
    EXPECT_EQ(g.f.rows("types", {"mtype"}), (std::vector<std::string>{"WP", "NEW"}));
  }
  {
    Group g;  // not decided, but the import is still running: its copy is held
    table::Engine running(platform::posixFileSystem());
    table::WorkArea* copy = nullptr;
    table::OpenOptions exclusive;
    exclusive.shared = false;
    ASSERT_TRUE(running.open(g.folder + "/types.imp", exclusive, &copy));
    table::Status s = table::finishInterruptedReplace(platform::posixFileSystem(), g.folder + "/types");
    EXPECT_EQ(s.code(), table::Status::Code::Busy) << s.message();
    EXPECT_TRUE(std::filesystem::exists(g.folder + "/types.kvj"));
    EXPECT_TRUE(std::filesystem::exists(g.folder + "/types.imp.dbf"));
  }
}

// A work table the screens replace a table by takes the table's own name ("<table>.rpl") before the
// journal is written; a kill in between leaves that copy, which the table's next open removes
// unless a running replacement holds it.
TEST(ReplaceJournal, ACopyUnderTheTablesOwnNameLeftBeforeItsJournalIsRemovedUnlessHeld) {
  DataFixture f;
  f.add("types", {{{"mtype", Value(std::string("WP"))}}});
  const std::string folder = folderOf(f);
  std::filesystem::copy_file(folder + "/types.dbf", folder + "/types.rpl.dbf");
  {
    table::Engine running(platform::posixFileSystem());
    table::OpenOptions exclusive;
    ASSERT_TRUE(running.open(folder + "/types.rpl", exclusive));
    EXPECT_EQ(f.rows("types", {"mtype"}), (std::vector<std::string>{"WP"}));
    EXPECT_TRUE(std::filesystem::exists(folder + "/types.rpl.dbf"));
  }
  EXPECT_EQ(f.rows("types", {"mtype"}), (std::vector<std::string>{"WP"}));
  EXPECT_FALSE(std::filesystem::exists(folder + "/types.rpl.dbf"));
}

}  // namespace
}  // namespace kv::test
