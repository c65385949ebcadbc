// A printer on a character device (a USB or parallel-port printer, a FIFO or a pseudo-terminal
// standing in for one), written in place, never replaced. Opening never blocks: a FIFO with no
// reader is simply not ready. A printer path that names a plain file is not written over in place
// (a shorter printout would keep the tail of the longer one before it): the job replaces the file
// whole, as an output file does (file_job.cpp). Writes
// block as a printer does while its buffer is full. A printer that went away mid-job gives
// EPIPE or EIO, which ends the job; SIGPIPE is held back for the write so that a vanished reader
// is an error, not the end of the program.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/lp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/printer.h"

namespace kv::platform {

namespace {

std::string failure(const std::string& path, int err) { return path + ": " + std::strerror(err); }

int openWriting(const std::string& path) { return ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); }

// Writes everything, with SIGPIPE held back and a pending one taken away again.
bool writeAll(int fd, std::string_view bytes, int* err) {
  sigset_t pipe, old;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, &old);
  bool ok = true;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *err = n < 0 ? errno : EIO;
      ok = false;
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  if (!ok && *err == EPIPE) {
    const timespec now{0, 0};
    (void)sigtimedwait(&pipe, nullptr, &now);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return ok;
}

class DeviceJob final : public PrintJob {
 public:
  DeviceJob(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  ~DeviceJob() override {
    if (fd_ >= 0) ::close(fd_);
  }

  IoResult write(std::string_view bytes) override {
    if (fd_ < 0) return IoResult::failure(path_ + ": the job has ended");
    int err = 0;
    if (!writeAll(fd_, bytes, &err)) return IoResult::failure(failure(path_, err));
    return IoResult::success();
  }

  IoResult finish(std::string* where) override {
    if (fd_ < 0) return IoResult::failure(path_ + ": the job has ended");
    const int rc = ::close(fd_);
    fd_ = -1;
    if (rc != 0 && errno != EINTR) return IoResult::failure(failure(path_, errno));
    if (where) *where = path_;
    return IoResult::success();
  }

 private:
  std::string path_;
  int fd_;
};

}  // namespace

std::string deviceProblem(const std::string& path) {
  const int fd = openWriting(path);
  if (fd < 0) return errno == ENXIO ? path + " has no printer attached" : failure(path, errno);
  // The kernel's printer status: selected, no error (the error line is active low) and paper.
  // Devices without a printer status (a FIFO, a terminal) are ready once they open.
  int status = 0;
  std::string problem;
  if (::ioctl(fd, LPGETSTATUS, &status) == 0) {
    if (status & LP_POUTPA) {
      problem = path + " is out of paper";
    } else if (!(status & LP_PSELECD)) {
      problem = path + " is off line";
    } else if (!(status & LP_PERRORP)) {
      problem = path + " reports an error";
    }
  }
  ::close(fd);
  return problem;
}

std::unique_ptr<PrintJob> openInPlaceJob(const std::string& path, const std::string& noReader, IoResult* error) {
  const int fd = openWriting(path);
  if (fd < 0) {
    *error = IoResult::failure(errno == ENXIO ? path + " " + noReader : failure(path, errno));
    return nullptr;
  }
  // Opened without blocking so that an absent reader is an error; written with blocking so that
  // a slow printer is waited for.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return std::make_unique<DeviceJob>(path, fd);
}

std::unique_ptr<PrintJob> openDeviceJob(const std::string& path, IoResult* error) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return openFileJob(posixFileSystem(), path, error);
  return openInPlaceJob(path, "has no printer attached", error);
}

}  // namespace kv::platform
