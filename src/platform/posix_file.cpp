// The real file system behind FileSystem.
//
// Design note
// - Every File owns one file descriptor opened with O_CLOEXEC; the descriptor is its own open
//   file description, so the open-file-description locks (F_OFD_SETLK) taken through it conflict
//   with those of any other open of the same file, in this process or another. That is what lets
//   one process play several stations. Classic POSIX record locks (F_SETLK) would not do: they
//   belong to the process, never conflict within it, and are all dropped when any descriptor of
//   the file is closed.
// - Locks never wait: F_OFD_SETLK answers EAGAIN/EACCES at once when another open holds a
//   conflicting range, which the caller sees as Busy and may retry after telling the user.
// - Lock ranges may lie far past the end of the file (the record lock bytes do); the kernel
//   keeps them without the file growing.
// - read/write loop over short transfers and EINTR, so a signal arriving mid-call never turns
//   into a silently short record.
// - rename() is atomic within one directory; the directory is synced afterwards so the new name
//   survives a power loss, not only a crash of the program.
// - Files are created 0666 and the user's umask decides, so that several users sharing one
//   folder can open the same tables when their umask allows it.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file.h"

namespace kv::platform {

namespace {

std::string errorText(const std::string& what, const std::string& path, int err) {
  return what + " " + path + ": " + std::strerror(err);
}

class PosixFile final : public File {
 public:
  PosixFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);  // closing the description releases its locks
  }

  const std::string& path() const override { return path_; }

  IoResult read(std::uint64_t offset, std::size_t n, char* buf, std::size_t* got) override {
    std::size_t done = 0;
    while (done < n) {
      ssize_t r = ::pread(fd_, buf + done, n - done, static_cast<off_t>(offset + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        *got = done;
        return IoResult::failure(errorText("cannot read", path_, errno));
      }
      if (r == 0) break;  // end of file
      done += static_cast<std::size_t>(r);
    }
    *got = done;
    return IoResult::success();
  }

  IoResult write(std::uint64_t offset, std::string_view data) override {
    std::size_t done = 0;
    while (done < data.size()) {
      ssize_t r = ::pwrite(fd_, data.data() + done, data.size() - done,
                           static_cast<off_t>(offset + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        return IoResult::failure(errorText("cannot write", path_, errno));
      }
      if (r == 0) return IoResult::failure("cannot write " + path_ + ": no space written");
      done += static_cast<std::size_t>(r);
    }
    return IoResult::success();
  }

  IoResult size(std::uint64_t* out) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return IoResult::failure(errorText("cannot stat", path_, errno));
    *out = static_cast<std::uint64_t>(st.st_size);
    return IoResult::success();
  }

  IoResult truncate(std::uint64_t length) override {
    while (::ftruncate(fd_, static_cast<off_t>(length)) != 0) {
      if (errno == EINTR) continue;
      return IoResult::failure(errorText("cannot truncate", path_, errno));
    }
    return IoResult::success();
  }

  IoResult sync() override {
    while (::fsync(fd_) != 0) {
      if (errno == EINTR) continue;
      return IoResult::failure(errorText("cannot sync", path_, errno));
    }
    return IoResult::success();
  }

  LockResult lock(std::uint64_t offset, std::uint64_t length, bool exclusive) override {
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = exclusive ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(length);
    fl.l_pid = 0;  // required to be 0 for open-file-description locks
    while (::fcntl(fd_, F_OFD_SETLK, &fl) != 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EACCES) return LockResult::Busy;
      return LockResult::Error;
    }
    return LockResult::Granted;
  }

  void unlock(std::uint64_t offset, std::uint64_t length) override {
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(length);
    fl.l_pid = 0;
    while (::fcntl(fd_, F_OFD_SETLK, &fl) != 0 && errno == EINTR) {
    }
  }

 private:
  std::string path_;
  int fd_;
};

std::string directoryOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

class PosixFileSystem final : public FileSystem {
 public:
  IoResult open(const std::string& path, OpenMode mode, std::unique_ptr<File>* out) override {
    int flags = O_CLOEXEC;
    switch (mode) {
      case OpenMode::ReadWrite: flags |= O_RDWR; break;
      case OpenMode::ReadOnly: flags |= O_RDONLY; break;
      case OpenMode::Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    }
    int fd;
    do {
      fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return IoResult::failure(errorText("cannot open", path, errno));
    *out = std::make_unique<PosixFile>(path, fd);
    return IoResult::success();
  }

  bool exists(const std::string& path) override {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
  }

  FileKind kind(const std::string& path) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return FileKind::Missing;
    if (S_ISREG(st.st_mode)) return FileKind::Regular;
    return S_ISDIR(st.st_mode) ? FileKind::Directory : FileKind::Other;
  }

  IoResult remove(const std::string& path) override {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
      return IoResult::failure(errorText("cannot remove", path, errno));
    return IoResult::success();
  }

  IoResult rename(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0)
      return IoResult::failure(errorText("cannot rename " + from + " to", to, errno));
    std::string dir = directoryOf(to);
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return IoResult::failure(errorText("cannot open folder", dir, errno));
    int rc;
    do {
      rc = ::fsync(dfd);
    } while (rc != 0 && errno == EINTR);
    int err = errno;
    ::close(dfd);
    // Some file systems (network shares among them) refuse fsync on a folder; the rename itself
    // has happened, so only a real I/O error counts.
    if (rc != 0 && err != EINVAL && err != ENOTSUP && err != EBADF)
      return IoResult::failure(errorText("cannot sync folder", dir, err));
    return IoResult::success();
  }
};

}  // namespace

FileSystem& posixFileSystem() {
  static PosixFileSystem fs;  // stateless: one shared instance is as good as many
  return fs;
}

}  // namespace kv::platform
