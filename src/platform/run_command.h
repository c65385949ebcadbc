// Running another program of the host and taking what it writes, for the host scan: the program
// is started straight from an argument vector (never through a shell, so no word of it is ever
// taken as shell syntax), its standard input is empty, its standard output is captured up to a
// limit and the start of its standard error kept, and it is stopped when it runs past its time.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kv::platform {

struct CommandRun {
  bool started = false;   // false: no such program on the search path (or it could not start)
  bool timedOut = false;  // stopped after the time limit
  bool tooLong = false;   // stopped when its output passed the limit
  int exitStatus = -1;    // the exit status when it ended by itself; -1 when killed by a signal
  std::string out;        // its standard output (up to the limit)
  std::string errors;     // the start of what it wrote on its standard error
  // Whether it ran to its end with status 0.
  bool ok() const { return started && !timedOut && !tooLong && exitStatus == 0; }
};

// Runs argv[0] (looked up on PATH when it holds no '/') with the arguments that follow, in the
// C.UTF-8 locale so that its output has the form its documentation gives.
CommandRun runCommand(const std::vector<std::string>& argv, int timeoutMs, std::size_t maxOutput);

}  // namespace kv::platform
