/*
 * Runs the built program in a child process and collects its exit status and output, and reads a
 * folder's files into memory for comparison.
 */
#include "support/cli_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace kv::test {

RunResult runKovasto(const std::vector<std::string>& args) {
  char outName[] = "/tmp/kv_cli_out_XXXXXX", errName[] = "/tmp/kv_cli_err_XXXXXX";
  // Output goes to files rather than pipes because it is read after waitpid: a child that filled a
  // pipe would block and never end.
  int outFd = mkstemp(outName), errFd = mkstemp(errName);
  RunResult r;
  pid_t pid = fork();
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(outFd, 1);
    dup2(errFd, 2);
    std::vector<char*> argv{const_cast<char*>(KOVASTO_BINARY)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(KOVASTO_BINARY, argv.data());
    // Reached when execv fails; _exit ends the child without running the test program's exit
    // handlers.
    _exit(127);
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
