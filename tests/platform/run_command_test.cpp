// Running another program: no shell between (its words reach it as they are), its output and
// errors captured apart, its exit status told, a program that is not there, one that runs past its time or
// writes past the limit stopped, and nothing read from this process's standard input.
#include <gtest/gtest.h>

#include "platform/run_command.h"

namespace kv::test {
namespace {

using platform::runCommand;

TEST(RunCommandTest, WordsOutputAndStatus) {
  const platform::CommandRun echo = runCommand({"echo", "a;b", "$(rm -rf x)", "*"}, 10000, 1 << 20);
  EXPECT_TRUE(echo.ok());
  EXPECT_EQ(echo.out, "a;b $(rm -rf x) *\n");
  const platform::CommandRun fails = runCommand({"false"}, 10000, 1 << 20);
  EXPECT_TRUE(fails.started);
  EXPECT_EQ(fails.exitStatus, 1);
  EXPECT_FALSE(fails.ok());
  // What it says on its standard error is kept apart from its output.
  const platform::CommandRun complains = runCommand({"ls", "/no/such/folder/here"}, 10000, 1 << 20);
  EXPECT_EQ(complains.exitStatus, 2);
  EXPECT_EQ(complains.out, "");
  EXPECT_NE(complains.errors.find("/no/such/folder/here"), std::string::npos) << complains.errors;
  EXPECT_FALSE(runCommand({"no-such-program-here"}, 10000, 1 << 20).started);
  // Standard input leads nowhere: cat ends at once with nothing.
  const platform::CommandRun cat = runCommand({"cat"}, 10000, 1 << 20);
  EXPECT_TRUE(cat.ok());
  EXPECT_EQ(cat.out, "");
  // The locale is fixed, so tools write their documented form.
  EXPECT_NE(runCommand({"env"}, 10000, 1 << 20).out.find("LC_ALL=C.UTF-8\n"), std::string::npos);
}

TEST(RunCommandTest, StoppedPastItsTimeOrItsOutputLimit) {
  const platform::CommandRun slow = runCommand({"sleep", "30"}, 100, 1 << 20);
  EXPECT_TRUE(slow.started);
  EXPECT_TRUE(slow.timedOut);
  EXPECT_FALSE(slow.ok());
  // A program that closes its output and goes on is stopped at the deadline all the same.
  const platform::CommandRun quiet = runCommand({"sh", "-c", "exec >&- ; sleep 30"}, 100, 1 << 20);
  EXPECT_TRUE(quiet.timedOut);
  const platform::CommandRun endless = runCommand({"yes"}, 10000, 4096);
  EXPECT_TRUE(endless.tooLong);
  EXPECT_LE(endless.out.size(), 4096u);
  EXPECT_FALSE(endless.ok());
}

}  // namespace
}  // namespace kv::test
