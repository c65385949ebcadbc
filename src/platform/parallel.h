// Work spread over the program's worker threads: the one way code above the platform runs
// anything at once (reads of a network file, checks of many files, formatting a long report).
// The threads are made on first use and kept for the life of the program.
#pragma once

#include <cstddef>
#include <functional>

namespace kv::platform {

// How many jobs runAll can have under way at once (its workers and the thread that calls it).
std::size_t parallelWidth();

// Runs job(0) .. job(n - 1), several at a time, and returns when all are done. The calling
// thread runs queued jobs too while it waits, so a job may itself call runAll without the
// workers running out. A job that throws does not stop the others; the first exception is
// rethrown here once every job has ended.
void runAll(std::size_t n, const std::function<void(std::size_t)>& job);

}  // namespace kv::platform
