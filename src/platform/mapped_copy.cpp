#include "platform/mapped_copy.h"

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <ucontext.h>
#include <unistd.h>

namespace kv::platform {

namespace {

struct ActiveCopy {
  // The whole pages the source lies on: a fault may be reported anywhere on the page it hit, and
  // a copy's wide loads may begin before its first byte on the same page.
  std::uintptr_t first = 0, end = 0;
  sigjmp_buf jump;
};

// Read by the handler: a fixed offset from the thread pointer, so reaching it calls nothing.
[[gnu::tls_model("initial-exec")]] constinit thread_local ActiveCopy* active = nullptr;

// Set once, before the handler can run.
std::uintptr_t pageSize = 4096;
struct sigaction before {};

void passOn(int sig, siginfo_t* info, void* context) {
  // With the signals it asked to have blocked while it runs; returning puts the mask back.
  pthread_sigmask(SIG_BLOCK, &before.sa_mask, nullptr);
  if (before.sa_flags & SA_SIGINFO) {
    if (before.sa_sigaction) {
      before.sa_sigaction(sig, info, context);
      return;
    }
  } else if (before.sa_handler == SIG_IGN) {
    // Ignored when sent; a fault cannot be ignored, and the kernel ends the process when it
    // comes again with the signal's action set back to ignore.
    if (info && info->si_code <= 0) return;
    signal(sig, SIG_IGN);
    return;
  } else if (before.sa_handler != SIG_DFL) {
    before.sa_handler(sig);
    return;
  }
  // The default action: the signal is blocked while the handler runs, so the one raised here is
  // delivered as it returns (a fault would come again anyway) and the process dies of it.
  signal(sig, SIG_DFL);
  raise(sig);
}

void onBus(int sig, siginfo_t* info, void* context) {
  escapeMappedCopy(info, context);
  passOn(sig, info, context);
}

void ensureHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (const long page = sysconf(_SC_PAGESIZE); page > 0) pageSize = static_cast<std::uintptr_t>(page);
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_sigaction = onBus;
    sa.sa_flags = SA_SIGINFO;
    sigaction(SIGBUS, &sa, &before);
  });
}

}  // namespace

bool copyMapped(char* to, const char* from, std::size_t n) {
  ensureHandler();
  ActiveCopy copy;
  const auto at = reinterpret_cast<std::uintptr_t>(from);
  copy.first = at & ~(pageSize - 1);
  copy.end = (at + n + pageSize - 1) & ~(pageSize - 1);
  // The mask is not saved here (that would cost a system call per copy): the handler puts back
  // the interrupted code's mask itself before it jumps.
  if (sigsetjmp(copy.jump, 0) != 0) {
    active = nullptr;
    return false;
  }
  // The fences keep the compiler from moving the copy out from between the marks (nothing in
  // the copy reads them, so the first would otherwise be a dead store).
  active = &copy;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(to, from, n);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  active = nullptr;
  return true;
}

void escapeMappedCopy(const void* siginfo, const void* ucontext) {
  ActiveCopy* copy = active;
  if (!copy || !siginfo) return;
  const siginfo_t* info = static_cast<const siginfo_t*>(siginfo);
  // A SIGBUS sent by a program (kill, raise) names no address: it is never a copy's fault.
  if (info->si_code <= 0) return;
  const auto addr = reinterpret_cast<std::uintptr_t>(info->si_addr);
  if (addr < copy->first || addr >= copy->end) return;
  if (ucontext) pthread_sigmask(SIG_SETMASK, &static_cast<const ucontext_t*>(ucontext)->uc_sigmask, nullptr);
  active = nullptr;
  siglongjmp(copy->jump, 1);
}

}  // namespace kv::platform
