// A folder standing in for a printer: every job becomes one file. The file is written under a
// hidden ".part" name and gets its final name only when the job is complete, so a job that
// failed or was abandoned never leaves a file that looks like a whole printout. Final names carry
// the time, the host, the process and a counter, and the rename refuses to replace a file, so
// two stations or two jobs never overwrite each other.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include "platform/cp437.h"
#include "platform/printer.h"

namespace kv::platform {

namespace {

std::atomic<unsigned> jobCounter{0};

std::string hostName() {
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0 || !host[0]) return "station";
  std::string h(host);
  for (char& c : h)
    if (c == '/' || c == ' ') c = '_';
  return h;
}

std::string jobFileName(bool text) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  return std::string("kovasto-") + stamp + "-" + hostName() + "-" + std::to_string(::getpid()) + "-" +
         std::to_string(jobCounter.fetch_add(1)) + (text ? ".txt" : ".prn");
}

class FolderJob final : public PrintJob {
 public:
  FolderJob(std::string folder, std::string finalName, std::string partPath, int fd, bool text)
      : folder_(std::move(folder)),
        finalName_(std::move(finalName)),
        part_(std::move(partPath)),
        fd_(fd),
        text_(text) {}
  ~FolderJob() override { abandon(); }

  IoResult write(std::string_view bytes) override {
    if (fd_ < 0) return IoResult::failure(folder_ + ": the job has ended");
    std::string_view rest = bytes;
    if (text_) {
      converted_.clear();
      appendCp437AsUtf8(converted_, bytes);
      rest = converted_;
    }
    while (!rest.empty()) {
      const ssize_t n = ::write(fd_, rest.data(), rest.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        const int err = n < 0 ? errno : ENOSPC;
        abandon();
        return IoResult::failure(folder_ + finalName_ + ": " + std::strerror(err));
      }
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    return IoResult::success();
  }

  IoResult finish(std::string* where) override {
    if (fd_ < 0) return IoResult::failure(folder_ + ": the job has ended");
    if (::fsync(fd_) != 0 || ::close(fd_) != 0) {
      const int err = errno;
      fd_ = -1;
      abandon();
      return IoResult::failure(folder_ + finalName_ + ": " + std::strerror(err));
    }
    fd_ = -1;
    // Another job may have taken the name meanwhile (same second, same process id on another
    // host with the same name): try the next counter rather than overwrite it.
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
      const std::string target = folder_ + finalName_;
      if (::renameat2(AT_FDCWD, part_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0 ||
          (errno == EINVAL && ::link(part_.c_str(), target.c_str()) == 0 && ::unlink(part_.c_str()) == 0)) {
        part_.clear();
        if (where) *where = target;
        return IoResult::success();
      }
      if (errno != EEXIST) break;
      finalName_ = jobFileName(text_);
    }
    const int err = errno;
    abandon();
    return IoResult::failure(folder_ + finalName_ + ": " + std::strerror(err));
  }

 private:
  void abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!part_.empty()) ::unlink(part_.c_str());
    part_.clear();
  }

  std::string folder_, finalName_, part_;
  int fd_;
  bool text_;
  std::string converted_;  // kept from write to write: no allocation per piece
};

}  // namespace

std::string folderProblem(const Destination& folder) {
  std::error_code ec;
  // Made in a folder that is there, never with missing folders on the way: a mistyped path
  // gives a message rather than a tree of new folders.
  if (folder.create) std::filesystem::create_directory(folder.name, ec);
  // Without its closing "/": a file named so would otherwise read as missing.
  std::string bare = folder.name;
  while (bare.size() > 1 && bare.back() == '/') bare.pop_back();
  const std::filesystem::file_status st = std::filesystem::status(bare, ec);
  if (st.type() == std::filesystem::file_type::not_found) return folder.name + " does not exist";
  if (st.type() != std::filesystem::file_type::directory) return folder.name + " is not a folder";
  if (::access(folder.name.c_str(), W_OK | X_OK) != 0) return folder.name + ": " + std::strerror(errno);
  return {};
}

std::unique_ptr<PrintJob> openFolderJob(const Destination& folder, const JobOptions& options, IoResult* error) {
  if (std::string problem = folderProblem(folder); !problem.empty()) {
    *error = IoResult::failure(problem);
    return nullptr;
  }
  std::string dir = folder.name;
  if (dir.back() != '/') dir += '/';
  const std::string name = jobFileName(options.plainText);
  const std::string part = dir + "." + name + ".part";
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    *error = IoResult::failure(part + ": " + std::strerror(errno));
    return nullptr;
  }
  return std::make_unique<FolderJob>(dir, name, part, fd, options.plainText);
}

}  // namespace kv::platform
