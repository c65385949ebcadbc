#include "platform/mapped_copy.h"

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <ucontext.h>
#include <unistd.h>

namespace kv::platform {

namespace {

struct ActiveCopy {
  const char* from = nullptr;
  std::size_t n = 0;
  sigjmp_buf jump;
};

thread_local ActiveCopy* active = nullptr;

void onBus(int sig, siginfo_t* info, void* context) {
  escapeMappedCopy(info, context);
  // Not ours: the default action, when the faulting access runs again on return.
  signal(sig, SIG_DFL);
}

// Installs onBus unless SIGBUS has a handler already (the exit guard's, which asks here itself).
void ensureHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction old {};
    if (sigaction(SIGBUS, nullptr, &old) != 0) return;
    const bool handled = (old.sa_flags & SA_SIGINFO) ? old.sa_sigaction != nullptr
                                                     : (old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN);
    if (handled) return;
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_sigaction = onBus;
    sa.sa_flags = SA_SIGINFO;
    sigaction(SIGBUS, &sa, nullptr);
  });
}

}  // namespace

bool copyMapped(char* to, const char* from, std::size_t n) {
  ensureHandler();
  ActiveCopy copy;
  copy.from = from;
  copy.n = n;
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
  const char* at = static_cast<const char*>(static_cast<const siginfo_t*>(siginfo)->si_addr);
  // The whole pages of the copy: the fault is reported at the start of the page it hit.
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto first = reinterpret_cast<std::uintptr_t>(copy->from) & ~(page - 1);
  const auto end = reinterpret_cast<std::uintptr_t>(copy->from) + copy->n;
  const auto addr = reinterpret_cast<std::uintptr_t>(at);
  if (addr < first || addr >= end) return;
  if (ucontext) sigprocmask(SIG_SETMASK, &static_cast<const ucontext_t*>(ucontext)->uc_sigmask, nullptr);
  active = nullptr;
  siglongjmp(copy->jump, 1);
}

}  // namespace kv::platform
