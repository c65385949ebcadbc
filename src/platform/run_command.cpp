// The child is started with posix_spawnp: no fork of this (possibly large) process, and no shell.
// Its standard output and error are pipes this process reads with poll() until both close or the
// deadline passes (its error text kept in part, for the reason of a failure); its standard input
// is a pipe already closed at the other end, so a program that asks a question reads an end of
// file at once instead of waiting on the caller's terminal, and no device file is opened at all. A child that runs
// past its time or writes past the limit is killed (SIGKILL: a program that hangs may ignore
// anything milder) and always reaped, so no zombie is left. The child leads a process group of its
// own and the kill goes to the whole group, so a helper it started that holds the pipe open goes
// too; a child that closes its output but does not end is waited for only up to the same
// deadline. Every descriptor this side opens is close-on-exec, so the child inherits only the
// three it is given.
#include "platform/run_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

extern char** environ;

namespace kv::platform {

namespace {

long long monotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The caller's environment with the locale fixed, so that column headings and messages come in
// the form the parsers know.
std::vector<std::string> childEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    const std::string_view v = *e;
    if (v.rfind("LC_ALL=", 0) == 0 || v.rfind("LANGUAGE=", 0) == 0) continue;
    env.emplace_back(v);
  }
  env.emplace_back("LC_ALL=C.UTF-8");
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& words) {
  std::vector<char*> p;
  for (std::string& w : words) p.push_back(w.data());
  p.push_back(nullptr);
  return p;
}

// What a program writes on its standard error is kept up to this much.
constexpr std::size_t kErrorsKept = 4096;

}  // namespace

CommandRun runCommand(const std::vector<std::string>& argv, int timeoutMs, std::size_t maxOutput) {
  CommandRun run;
  if (argv.empty()) return run;
  // Standard input: a pipe whose writing end is closed at once (the program reads an end of file);
  // standard output and error: pipes this side reads.
  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
  auto closeOne = [](int* fd) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  };
  auto closeAll = [&] {
    for (int* p : {in, out, err}) {
      closeOne(&p[0]);
      closeOne(&p[1]);
    }
  };
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    closeAll();
    return run;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);

  std::vector<std::string> args = argv;
  std::vector<std::string> env = childEnvironment();
  std::vector<char*> argp = pointers(args), envp = pointers(env);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = -1;
  const int rc = ::posix_spawnp(&pid, argp[0], &actions, &attributes, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  for (int* fd : {&in[0], &in[1], &out[1], &err[1]}) closeOne(fd);
  if (rc != 0) {
    closeAll();
    return run;
  }
  run.started = true;

  const long long deadline = monotonicMs() + timeoutMs;
  char buf[65536];
  bool outOpen = true, errOpen = true;
  while (outOpen || errOpen) {
    const long long left = deadline - monotonicMs();
    if (left <= 0) {
      run.timedOut = true;
      break;
    }
    pollfd p[2] = {{outOpen ? out[0] : -1, POLLIN, 0}, {errOpen ? err[0] : -1, POLLIN, 0}};
    const int n = ::poll(p, 2, static_cast<int>(left));
    if (n <= 0) continue;  // interrupted, or the deadline: the check above ends the wait
    if (p[0].revents) {
      const ssize_t got = ::read(out[0], buf, sizeof buf);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        outOpen = false;  // the program is done writing
      } else if (run.out.size() + static_cast<std::size_t>(got) > maxOutput) {
        run.tooLong = true;
        break;
      } else {
        run.out.append(buf, static_cast<std::size_t>(got));
      }
    }
    if (p[1].revents) {
      const ssize_t got = ::read(err[0], buf, sizeof buf);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) errOpen = false;
      // Only the start of what it says is kept: the reason of a failure, not a flood of warnings.
      else if (run.errors.size() < kErrorsKept)
        run.errors.append(buf, std::min(static_cast<std::size_t>(got), kErrorsKept - run.errors.size()));
    }
  }
  closeAll();
  int status = 0;
  bool reaped = false;
  while (!run.timedOut && !run.tooLong) {
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && errno != EINTR)) {
      reaped = r == pid;
      break;
    }
    if (monotonicMs() >= deadline) {
      run.timedOut = true;
      break;
    }
    ::poll(nullptr, 0, 5);
  }
  if (!reaped) {
    // The group, while its leader is not yet reaped (so its number cannot have been given to
    // another group meanwhile): the program and whatever it left running.
    ::kill(-pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (!run.timedOut && !run.tooLong && WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  return run;
}

}  // namespace kv::platform
