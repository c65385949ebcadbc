#include "platform/exit_guard.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <unistd.h>

#include "platform/mapped_copy.h"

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

void onCrashSignal(int sig, siginfo_t* info, void* context) {
  // A file mapping cut short under a copy from it is a failed read, not a crash.
  if (sig == SIGBUS) escapeMappedCopy(info, context);
  // The signal is blocked while the handler runs: with the default action back it is delivered
  // again when the handler returns, and the process dies of it as it would have.
  signal(sig, SIG_DFL);
  restoreOnce();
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
  sa.sa_sigaction = onCrashSignal;
  sa.sa_flags = SA_SIGINFO;
  for (int s : kCrashSignals) sigaction(s, &sa, nullptr);
}

void runExitGuard() {
  // A signal arriving in the middle would exit before the restore is done: hold it back.
  sigset_t block = guardedSignals(), old;
  pthread_sigmask(SIG_BLOCK, &block, &old);
  restoreOnce();
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void fatalExit(const std::string& message) {
  runExitGuard();
  std::fprintf(stderr, "kovasto: %s\n", message.c_str());
  std::fflush(stderr);
  std::exit(2);
}

}  // namespace kv::platform
