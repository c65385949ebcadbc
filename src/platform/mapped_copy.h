// Copies out of a read-only mapping of a file.
//
// A mapping serves reads without a system call, but it has one way to fail that a read has not:
// when another program cuts the file short, touching a page past its new end raises SIGBUS. A copy
// made here turns that into a failed copy (false), which the caller reports as a failed read, so
// the process neither dies nor shows bytes that are no longer there.
//
// How: the copy marks itself active on its thread (the source range and a jump point) and the
// SIGBUS handler, finding the faulting address inside the active copy, jumps back out of it. The
// exit guard's crash handler (exit_guard.h) asks here first, so both can own SIGBUS in either
// order of installation; without an exit guard a handler of this file's own is installed on first
// use. A SIGBUS anywhere else goes on as a crash.
#pragma once

#include <cstddef>

namespace kv::platform {

// Copies n bytes from a mapping into to; false when the mapped file no longer holds them.
bool copyMapped(char* to, const char* from, std::size_t n);

// For a SIGBUS handler (SA_SIGINFO): when the fault lies in a copy in progress on this thread,
// restores the signal mask of the interrupted code and resumes that copy as failed (does not
// return); otherwise returns and the signal is the handler's to deal with.
void escapeMappedCopy(const void* siginfo, const void* ucontext);

}  // namespace kv::platform
