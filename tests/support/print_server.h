// A private print server for tests: cupsd started in a temporary folder with its own
// configuration, socket, spool and logs (running its jobs as user lp, as it refuses root), with
// two raw queues that print to a TCP port this fixture listens on: "ready" (idle, accepting) and
// "stopped" (disabled, accepting, so jobs wait in it). The client library of this process is
// pointed at the private socket for the fixture's lifetime.
//
// A machine that cannot run the server at all (no server installed, no user lp, or a test run by
// an ordinary user, as the server must be started as root to run its jobs as lp) gives
// unavailable(), the reason, and the tests skip with it. On a machine that can, nothing is
// skipped: when the server does not start, started() is false and why() says why, and the test
// fails with that reason. Every wait polls with a bounded deadline.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace kv::test {

class PrintServer {
 public:
  PrintServer();
  ~PrintServer();
  PrintServer(const PrintServer&) = delete;
  PrintServer& operator=(const PrintServer&) = delete;

  bool started() const { return why_.empty(); }
  // Why this machine cannot run the server; "" when it can (then started() tells).
  const std::string& unavailable() const { return unavailable_; }
  const std::string& why() const { return why_; }
  const std::string& socketPath() const { return socket_; }

  // Waits (up to timeoutMs) until the printer port received a whole job (a connection that was
  // closed) and returns its bytes; "" when none came.
  std::string nextJob(int timeoutMs = 10000);
  // Whether any bytes reached the printer port within waitMs.
  bool anythingArrived(int waitMs);
  // Enables the stopped queue (as an administrator would), so its waiting jobs print.
  bool resume(const std::string& queue);
  // The number of jobs a queue has had, waiting or done.
  int jobsIn(const std::string& queue);

 private:
  void listen();
  std::string start();

  std::filesystem::path folder_;
  std::string socket_;
  std::string why_;
  std::string unavailable_;
  pid_t pid_ = -1;
  int listenFd_ = -1;
  int port_ = 0;
  std::thread collector_;
  std::mutex mutex_;
  std::vector<std::string> jobs_;
  bool bytesSeen_ = false;
  bool stopping_ = false;
};

}  // namespace kv::test
