/*
 * Runs a private cupsd in a temporary folder with two queues, both sending to a loopback port that
 * a thread of this object reads. A job travels from the CUPS client over the server's socket to
 * that port, where listen gathers its bytes and nextJob hands them out in order of arrival. mutex_
 * guards jobs_, bytesSeen_ and stopping_, which that thread shares with the test. The chosen
 * server is set for the test process and taken back by the destructor, so use one object at a
 * time.
 */
#include "support/print_server.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cups/cups.h>

#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace kv::test {

namespace {

using Clock = std::chrono::steady_clock;

void writeText(const std::filesystem::path& p, const std::string& text) {
  std::ofstream out(p);
  out << text;
}

// The configuration names two queues, so a lower count means that the server is not ready or could
// not be asked.
bool serverAnswers() {
  cups_dest_t* dests = nullptr;
  const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  cupsFreeDests(n, dests);
  return n >= 2;
}

}  // namespace

PrintServer::PrintServer() {
  why_ = start();
  // A child still running after a failed start is stopped and reaped here.
  if (!why_.empty() && pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    // Keeps the destructor from signalling a process number that has been reaped and may belong to
    // another process.
    pid_ = -1;
  }
}

std::string PrintServer::start() {
  // unavailable_ takes the first thing the machine lacks. Later failures give only a returned
  // reason, so a test can tell a missing server from one that failed to start.
  if (::access("/usr/sbin/cupsd", X_OK) != 0) unavailable_ = "the print server /usr/sbin/cupsd is not installed";
  passwd* lp = ::getpwnam("lp");
  if (unavailable_.empty() && !lp) unavailable_ = "there is no user lp for the print server's jobs";
  if (unavailable_.empty() && ::geteuid() != 0)
    unavailable_ = "the private print server must be started as root (it runs its jobs as lp)";
  if (!unavailable_.empty() || !lp) return unavailable_;

  try {
    folder_ = makeTempFolder("kovasto-cups");
  } catch (const std::exception&) {
    return "cannot make a folder for the print server";
  }
  // Jobs run as lp, which must be able to pass through this folder. Modes are set explicitly, here
  // and below, because the umask may narrow those given at creation.
  std::filesystem::permissions(folder_, std::filesystem::perms(0755));
  for (const char* sub : {"spool", "cache", "state", "tmp", "log"}) {
    const auto dir = folder_ / sub;
    std::filesystem::create_directory(dir);
    std::filesystem::permissions(dir, std::filesystem::perms(0777));
    if (::chown(dir.c_str(), lp->pw_uid, lp->pw_gid) != 0) return "cannot give the spool folders to lp";
  }
  std::filesystem::create_directory(folder_ / "etc");

  // The printer: a TCP port on this host that this fixture reads.
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays zero, so the system picks a free one and getsockname reads it back for the
  // queues' device.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listenFd_, 8) != 0 || ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    return "cannot listen on a local port for the printer";
  port_ = ntohs(addr.sin_port);
  // Started only once the socket listens. If a later step fails, the constructor still completes,
  // so the destructor joins the thread.
  collector_ = std::thread([this] { listen(); });

  const std::string root = folder_.string();
  socket_ = root + "/cups.sock";
  writeText(folder_ / "etc/cups-files.conf",
            "User lp\nGroup lp\nSystemGroup root\nServerRoot " + root + "/etc\nRequestRoot " + root +
                "/spool\nCacheDir " + root + "/cache\nStateDir " + root + "/state\nTempDir " + root +
                "/tmp\nAccessLog " + root + "/log/access_log\nErrorLog " + root + "/log/error_log\nPageLog " + root +
                "/log/page_log\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\nFileDevice No\n"
                "Printcap " +
                root + "/state/printcap\n");
  // Everyone may do everything: the server serves this test only, over its own socket.
  writeText(folder_ / "etc/cupsd.conf", "Listen " + socket_ +
                                            "\nLogLevel warn\nBrowsing No\nDefaultAuthType None\nWebInterface No\n"
                                            "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                                            "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n");
  // Both queues print to the same port; the stopped one accepts jobs but holds them until resume.
  const std::string device = "socket://127.0.0.1:" + std::to_string(port_);
  writeText(folder_ / "etc/printers.conf", "<Printer ready>\nDeviceURI " + device +
                                               "\nState Idle\nAccepting Yes\nShared No\n</Printer>\n"
                                               "<Printer stopped>\nDeviceURI " +
                                               device + "\nState Stopped\nAccepting Yes\nShared No\n</Printer>\n");

  // These strings are built before the fork: the collector thread is already running, so the child
  // should make only plain system calls until execl.
  const std::string conf = root + "/etc/cupsd.conf", files = root + "/etc/cups-files.conf";
  const std::string out = root + "/log/cupsd.out";
  // The server runs in the foreground (-f), so pid_ is the server itself and can be signalled and
  // waited for.
  pid_ = ::fork();
  if (pid_ < 0) return "cannot start the print server";
  if (pid_ == 0) {
    const int log = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (log >= 0) {
      ::dup2(log, STDOUT_FILENO);
      ::dup2(log, STDERR_FILENO);
    }
    ::execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::setenv("CUPS_SERVER", socket_.c_str(), 1);
  // This holds for the calling thread; the environment variable serves other threads and child
  // programs.
  cupsSetServer(socket_.c_str());
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < deadline) {
    int status = 0;
    // WNOHANG only looks. A server that has ended is reaped by this call, so pid_ is cleared and
    // the constructor does not wait for it again.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return "the print server ended at once: " + readWhole(out) + readWhole(folder_ / "log/error_log");
    }
    // The socket file can exist before the queues are loaded, so the server must also list them.
    if (::access(socket_.c_str(), F_OK) == 0 && serverAnswers()) return {};
    ::usleep(20'000);
  }
  return "the print server did not answer within 20 seconds: " + readWhole(folder_ / "log/error_log");
}

PrintServer::~PrintServer() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  {
    // The server is stopped first, so it opens no more connections. The lock ends before the join
    // because the collector needs the mutex to see the flag, and the listening socket is closed
    // only when nothing polls it.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  if (collector_.joinable()) collector_.join();
  if (listenFd_ >= 0) ::close(listenFd_);
  cupsSetServer(nullptr);
  ::unsetenv("CUPS_SERVER");
  // With an error code remove_all reports failure instead of throwing out of a destructor.
  std::error_code ec;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
}

void PrintServer::listen() {
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
    }
    pollfd p{listenFd_, POLLIN, 0};
    // The short wait lets the loop look at stopping_ about every 50 ms when nobody connects.
    if (::poll(&p, 1, 50) <= 0) continue;
    const int c = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) continue;
    std::string job;
    char buf[4096];
    for (;;) {
      pollfd q{c, POLLIN, 0};
      // Silence does not end a job: reading goes on until the sender closes, a read fails or the
      // fixture is stopping.
      if (::poll(&q, 1, 50) == 0) {
        std::lock_guard lock(mutex_);
        if (stopping_) break;
        continue;
      }
      const ssize_t n = ::read(c, buf, sizeof buf);
      if (n <= 0) break;
      job.append(buf, static_cast<std::size_t>(n));
      std::lock_guard lock(mutex_);
      // Set with the first bytes, so anythingArrived notices a job that is still coming in.
      bytesSeen_ = true;
    }
    ::close(c);
    std::lock_guard lock(mutex_);
    // One connection makes one job, even if it brought no bytes.
    jobs_.push_back(job);
  }
}

// Looks about every 10 ms and removes the job it returns. A timeout of zero gives "" without
// looking.
std::string PrintServer::nextJob(int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < deadline) {
    {
      std::lock_guard lock(mutex_);
      if (!jobs_.empty()) {
        std::string j = jobs_.front();
        jobs_.erase(jobs_.begin());
        return j;
      }
    }
    ::usleep(10'000);
  }
  return {};
}

bool PrintServer::anythingArrived(int waitMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
  // Looks at least once, even when waitMs is zero.
  do {
    {
      std::lock_guard lock(mutex_);
      if (bytesSeen_ || !jobs_.empty()) return true;
    }
    ::usleep(10'000);
  } while (Clock::now() < deadline);
  return false;
}

bool PrintServer::resume(const std::string& queue) {
  ipp_t* request = ippNewRequest(IPP_OP_RESUME_PRINTER);
  const std::string uri = "ipp://localhost/printers/" + queue;
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, "root");
  // cupsDoRequest frees the request itself, so only the answer is deleted here; ippDelete accepts
  // a null one.
  ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/admin/"));
  if (cupsLastError() > IPP_STATUS_OK_CONFLICTING) std::fprintf(stderr, "resume: %s\n", cupsLastErrorString());
  // The success codes are the lowest ones, up to IPP_STATUS_OK_CONFLICTING; anything above is an
  // error.
  return cupsLastError() <= IPP_STATUS_OK_CONFLICTING;
}

int PrintServer::jobsIn(const std::string& queue) {
  cups_job_t* jobs = nullptr;
  // Finished jobs are counted as well as waiting ones. An error gives -1, which is returned as 0.
  const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
  cupsFreeJobs(n, jobs);
  return n < 0 ? 0 : n;
}

}  // namespace kv::test
