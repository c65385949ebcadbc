#include "platform/exit_guard.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

namespace kv::platform {
namespace {

void restoreMessage() { (void)!write(2, "restored\n", 9); }

TEST(ExitGuardDeathTest, SignalsRestoreOnceAndExitWithTheSignalStatus) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    EXPECT_EXIT(
        {
          installExitGuard(restoreMessage);
          raise(sig);
        },
        ::testing::ExitedWithCode(128 + sig), "^restored\n$")
        << "signal " << sig;
  }
}

TEST(ExitGuardDeathTest, FatalExitRestoresBeforeTheMessage) {
  EXPECT_EXIT(
      {
        installExitGuard(restoreMessage);
        fatalExit("the index file is damaged");
      },
      ::testing::ExitedWithCode(2), "^restored\nkovasto: the index file is damaged\n$");
}

TEST(ExitGuardDeathTest, RestoreRunsOnlyOnce) {
  // After the normal end ran the restore, a late signal exits without restoring again.
  EXPECT_EXIT(
      {
        installExitGuard(restoreMessage);
        runExitGuard();
        raise(SIGTERM);
      },
      ::testing::ExitedWithCode(128 + SIGTERM), "^restored\n$");
}

TEST(ExitGuardDeathTest, CrashRestoresAndStillDiesOfTheSignal) {
  // SIGBUS too: outside a copy from a file mapping (mapped_copy.h) it is a crash like the others.
  for (int sig : {SIGSEGV, SIGBUS, SIGABRT}) {
    EXPECT_EXIT(
        {
          installExitGuard(restoreMessage);
          raise(sig);
        },
        ::testing::KilledBySignal(sig), "^restored\n")
        << "signal " << sig;
  }
}

}  // namespace
}  // namespace kv::platform
