// The exit status is the same for the same condition whichever command meets it (0 done, 1 the
// data or the input is wrong, 2 the command could not run), data goes to standard output and
// messages to standard error, and --quiet leaves out the lines that only say a command succeeded.
#include <gtest/gtest.h>

#include "support/cli_run.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

// Every command that works on an inventory folder, with what it needs besides.
std::vector<std::vector<std::string>> commands(const std::string& scratch) {
  return {{"--check"},
          {"--export", "softwre"},
          {"--import", "system", scratch + "/rows.csv"},
          {"--report", "Costs"},
          {"--list-reports"},
          {"--describe", "softwre"},
          {"--reindex"},
          {"--repair"},
          {"--backup", scratch + "/copy"}};
}

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST(ExitStatus, AFolderWithoutAnInventoryGives2ForEveryCommand) {
  TempDir scratch;
  writeWhole(scratch.file("rows.csv"), "sys_no\nS1\n");
  TempDir empty;
  for (const std::string& folder : {empty.path(), empty.path() + "/nowhere"}) {
    for (const auto& command : commands(scratch.path())) {
      SCOPED_TRACE(folder + " " + command[0]);
      const RunResult r = runKovasto(with({"--data", folder}, command));
      EXPECT_EQ(r.status, 2) << r.err;
      EXPECT_EQ(r.out, "");
      EXPECT_TRUE(r.err.find("no inventory in") != std::string::npos ||
                  r.err.find("does not exist") != std::string::npos)
          << r.err;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(scratch.file("copy")));
}

TEST(ExitStatus, EachConditionHasOneStatus) {
  DataFixture f;
  TempDir scratch;
  writeWhole(scratch.file("bad.csv"), "sys_no,priphone\nS1,notanumber\n");
  const std::string d = folderOf(f);
  struct Case {
    const char* condition;
    std::vector<std::string> args;
    int status;
  } const cases[] = {
      {"done", {"--data", d, "--check"}, 0},
      {"an import refused", {"--data", d, "--import", "system", scratch.file("bad.csv")}, 1},
      {"an unknown option", {"--data", d, "--chekc"}, 2},
      {"an option of another command", {"--data", d, "--check", "--bom"}, 2},
      {"a bad --format", {"--data", d, "--check", "--format", "xml"}, 2},
      {"an unknown table (export)", {"--data", d, "--export", "nosuch"}, 2},
      {"an unknown table (describe)", {"--data", d, "--describe", "nosuch"}, 2},
      {"an unknown table (reindex)", {"--data", d, "--reindex", "nosuch"}, 2},
      {"an unknown report", {"--data", d, "--report", "No such report"}, 2},
      {"an output that cannot be written",
       {"--data", d, "--export", "system", "--output", scratch.file("no/x.csv")},
       2},
      {"--init on an inventory", {"--data", d, "--init", "--owner", "Someone"}, 2},
      {"--init without an owner", {"--data", scratch.file("new"), "--init"}, 2},
      {"a backup into a folder that holds files", {"--data", d, "--backup", d}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    const RunResult r = runKovasto(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status != 0) {
      EXPECT_NE(r.err, "");
    }
  }
}

TEST(ExitStatus, QuietLeavesOutTheSuccessLinesAndNothingElse) {
  DataFixture f;
  TempDir scratch;
  writeWhole(scratch.file("rows.csv"), "sys_no\nS1\n");
  const std::string d = folderOf(f);
  struct Case {
    std::vector<std::string> args;
    std::string said;  // the success line on standard error ("": the import's summary, whatever it says)
  } const cases[] = {
      {{"--import", "system", scratch.file("rows.csv")}, ""},
      {{"--reindex", "vendor"}, "kovasto: rebuilt the index files of vendor\n"},
      {{"--repair"}, "kovasto: reorganized every table and rebuilt its index files\n"},
      {{"--backup", scratch.file("copy")}, "kovasto: backed up the inventory into " + scratch.file("copy") + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const RunResult loud = runKovasto(with({"--data", d}, c.args));
    EXPECT_EQ(loud.status, 0) << loud.err;
    EXPECT_EQ(loud.out, "");
    if (c.said.empty()) {
      EXPECT_NE(loud.err, "");
    } else {
      EXPECT_EQ(loud.err, c.said);
    }
    std::filesystem::remove_all(scratch.file("copy"));
    // A row of its own for the quiet import: the same row again would be told as a duplicate.
    writeWhole(scratch.file("rows.csv"), "sys_no\nS2\n");
    const RunResult quiet = runKovasto(with({"--data", d, "--quiet"}, c.args));
    EXPECT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.err, "");
  }
  // The check's ok lines and summary go; a problem and the summary stay.
  EXPECT_EQ(runKovasto({"--data", d, "--check", "-q"}).out, "");
  std::filesystem::remove(d + "/vendor01.kvx");
  const RunResult problem = runKovasto({"--data", d, "--check", "-q"});
  EXPECT_EQ(problem.status, 1);
  EXPECT_EQ(problem.out.substr(0, 23), "vendor01.kvx: missing (");
  EXPECT_NE(problem.out.find(" files: "), std::string::npos) << problem.out;
  EXPECT_EQ(problem.out.find(": ok\n"), std::string::npos) << problem.out;
}

}  // namespace
}  // namespace kv::test
