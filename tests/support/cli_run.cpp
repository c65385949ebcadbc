/*
 * Runs the program at KOVASTO_BINARY as a child process and returns its exit status and what it
 * wrote to standard output and standard error. Both streams go to temporary files, not pipes, so
 * the parent can write all the input and then wait without draining output meanwhile.
 */
#include "support/cli_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace kv::test {

RunResult runKovasto(const std::vector<std::string>& args) { return runKovastoWithInput(args, std::nullopt); }

RunResult runKovastoWithInput(const std::vector<std::string>& args, const std::optional<std::string>& input,
                              const char* tmpdir) {
  char outName[] = "/tmp/kv_cli_out_XXXXXX", errName[] = "/tmp/kv_cli_err_XXXXXX";
  int outFd = mkstemp(outName), errFd = mkstemp(errName);
  int pipeFds[2] = {-1, -1};
  if (input && pipe(pipeFds) != 0) return {};
  RunResult r;
  pid_t pid = fork();
  if (pid == 0) {
    if (tmpdir) setenv("TMPDIR", tmpdir, 1);
    if (input) {
      dup2(pipeFds[0], 0);
      // Were this write end left open, the child would itself keep its input from ever reaching
      // end of file.
      close(pipeFds[1]);
    } else {
      int in = open("/dev/null", O_RDONLY);  // read only: nothing is written to the device
      dup2(in, 0);
    }
    dup2(outFd, 1);
    dup2(errFd, 2);
    std::vector<char*> argv{const_cast<char*>(KOVASTO_BINARY)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(KOVASTO_BINARY, argv.data());
    // Reached only when execv fails.
    _exit(127);
  }
  if (input) {
    close(pipeFds[0]);
    // A program that gives up before reading closes the pipe: that is its answer, not a fault here.
    void (*before)(int) = signal(SIGPIPE, SIG_IGN);
    // A write may take only part of the data, so the loop goes on from where the last one stopped.
    for (std::size_t at = 0; at < input->size();) {
      const ssize_t n = write(pipeFds[1], input->data() + at, input->size() - at);
      if (n <= 0) break;
      at += std::size_t(n);
    }
    signal(SIGPIPE, before);
    // Gives the child its end of input; this must precede waitpid, or a program reading to the end
    // would never finish.
    close(pipeFds[1]);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
  close(outFd);
  close(errFd);
  r.out = readWhole(outName);
  r.err = readWhole(errName);
  unlink(outName);
  unlink(errName);
  return r;
}

std::map<std::string, std::string> folderBytes(const std::string& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.is_regular_file()) out[e.path().filename().string()] = readWhole(e.path().string());
  return out;
}

}  // namespace kv::test
