// Copies out of a read-only mapping of a file.
//
// A mapping serves reads without a system call, but it has one way to fail that a read has not:
// when another program cuts the file short, touching a page past its new end raises SIGBUS. A copy
// made here turns that into a failed copy (false), which the caller reports as a failed read, so
// the process neither dies nor shows bytes that are no longer there.
//
// How: the copy marks itself active on its thread (the pages of its source and a jump point) and
// the SIGBUS handler, finding the faulting address inside the active copy, jumps back out of it.
// On first use a handler of this file's own is installed; it keeps the handler it replaced and
// hands it every SIGBUS that is not a copy's (or, where there was none, lets the signal kill the
// process as it would have). The exit guard's crash handler (exit_guard.h) asks here first too, so
// a copy is recovered whichever of the two was installed last.
//
// The handler stays within what a signal handler may do: the page size is taken when the handler
// is installed, the active copy is a thread-local of the initial-exec model (a fixed offset from
// the thread pointer, never allocated on first touch), and the mask is put back with
// pthread_sigmask, which acts on the faulting thread alone.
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
