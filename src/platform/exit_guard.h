// Every way out of the program gives the terminal back in its normal state.
//
// The program installs one restore routine (end the screen, close tables) as soon as the terminal
// is taken over. It runs exactly once, on whichever way out comes first:
// - SIGTERM, SIGHUP, and SIGINT or SIGQUIT sent from outside (the terminal is raw, so the keys do
//   not send them): restore, then exit with status 128 + the signal's number;
// - a crash (SIGABRT from a failed assert or an uncaught exception, SIGSEGV, SIGBUS, SIGFPE,
//   SIGILL): restore, then die of the same signal so that the crash is still reported as one;
// - fatalExit(): restore, then the message on standard error, exit status 2;
// - the normal end: the caller calls runExitGuard() (or the restore routine itself).
//
// Restoring from a signal handler is not async-signal-safe in the strict sense; ending the
// screen from a handler is the accepted practice, and a guard against re-entry keeps a second
// signal from restoring twice. The routine is kept process-wide because a signal handler has no
// other way to reach it.
#pragma once

#include <functional>
#include <string>

namespace kv::platform {

// Installs restore (replacing an earlier one; nullptr removes it) and the signal handlers.
void installExitGuard(std::function<void()> restore);
// Runs the restore routine now unless it already ran; later signals then only exit.
void runExitGuard();
// Restores the terminal, prints "kovasto: " + message to standard error and exits with status 2.
[[noreturn]] void fatalExit(const std::string& message);

}  // namespace kv::platform
