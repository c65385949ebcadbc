#include "platform/exit_guard.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace kv::platform {

namespace {

constexpr int kExitSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr int kCrashSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};

struct Guard {
  std::function<void()> restore;
  std::atomic<bool> ran{false};
};

// The one piece of process-wide state in the platform layer: a signal handler cannot be handed
// a context, so the routine it runs has to be reachable from here.
Guard& guard() {
  static Guard g;
  return g;
}

void restoreOnce() {
  Guard& g = guard();
  if (g.ran.exchange(true)) return;
  if (g.restore) g.restore();
}

void onExitSignal(int sig) {
  restoreOnce();
  _exit(128 + sig);
}

void onCrashSignal(int sig) {
  restoreOnce();
  // The handler was reset on entry (SA_RESETHAND) and the signal is blocked while it runs: it is
  // delivered again when the handler returns, and the process dies of it as it would have.
  raise(sig);
}

sigset_t guardedSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kExitSignals) sigaddset(&set, s);
  for (int s : kCrashSignals) sigaddset(&set, s);
  return set;
}

}  // namespace

void installExitGuard(std::function<void()> restore) {
  Guard& g = guard();
  g.restore = std::move(restore);
  g.ran = false;
  struct sigaction sa {};
  sa.sa_mask = guardedSignals();
  sa.sa_handler = onExitSignal;
  for (int s : kExitSignals) sigaction(s, &sa, nullptr);
  sa.sa_handler = onCrashSignal;
  sa.sa_flags = SA_RESETHAND;
  for (int s : kCrashSignals) sigaction(s, &sa, nullptr);
}

void runExitGuard() {
  // A signal arriving in the middle would exit before the restore is done: hold it back.
  sigset_t block = guardedSignals(), old;
  sigprocmask(SIG_BLOCK, &block, &old);
  restoreOnce();
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void fatalExit(const std::string& message) {
  runExitGuard();
  std::fprintf(stderr, "kovasto: %s\n", message.c_str());
  std::fflush(stderr);
  std::exit(2);
}

}  // namespace kv::platform
