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
//   test() asks F_OFD_GETLK instead, which needs no write access for an exclusive question: a
//   read-only open (the check of the data files) learns that way whether others hold the file.
// - Lock ranges may lie far past the end of the file (the record lock bytes do); the kernel
//   keeps them without the file growing.
// - read/write loop over short transfers and EINTR, so a signal arriving mid-call never turns
//   into a silently short record.
// - mapReads() maps the file read-only and shared (MAP_SHARED), so the mapping shows the same
//   page cache that pread reads and pwrite writes, this process's and every other's: reads from it
//   see exactly what reads from the file would, with no system call. Only bytes within the file's
//   size at mapping time are served from it; a read past them goes to the file, and after a few
//   such reads the mapping is grown (mremap keeps the pages already mapped) to the file's new size.
//   Our own truncate() shrinks the mapped range first. A cut by another program is caught by
//   copyMapped (mapped_copy.h) and reported as a failed read.
// - A network folder whose server went away fails with errors a local disk never gives
//   (ENOTCONN while the link is down; EBADFD, ESTALE or EBADF afterwards on an open whose locks
//   the server dropped) and, on a network or FUSE file system, with EIO. Their message says
//   kServerLost instead of the OS text, so that the engine can say the change was not stored.
// - rename() is atomic within one directory; the directory is synced afterwards so the new name
//   survives a power loss, not only a crash of the program.
// - Files are created 0666 and the user's umask decides, so that several users sharing one
//   folder can open the same tables when their umask allows it. A file built beside another and
//   renamed over it takes the old one's owner, group and mode first (keepIdentity).
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include "platform/file.h"
#include "platform/mapped_copy.h"

namespace kv::platform {

namespace {

// Whether fd's file lies on a file system served over a network (or through FUSE, which the
// network clients use), where an EIO means the server rather than a disk.
bool onNetworkFileSystem(int fd) {
  struct statfs fs;
  if (fd < 0 || ::fstatfs(fd, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
    case 0x65735546:  // FUSE
    case 0x00C36400:  // Ceph
    case 0x01021997:  // 9P
    case 0x5346414F:  // AFS
      return true;
    default: return false;
  }
}

bool serverLost(int err, int fd) {
  switch (err) {
    case ENOTCONN:
    case EBADFD:
    case ESTALE:
    case EBADF:  // our descriptors stay open while a File lives: the server no longer knows it
    case ECONNABORTED:
    case ECONNRESET:
    case ENETDOWN:
    case ENETUNREACH:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ETIMEDOUT:
    case ENOLINK:
    case ECOMM: return true;
    case EIO: return onNetworkFileSystem(fd);
    default: return false;
  }
}

// fd, when there is one, tells what an EIO means.
std::string errorText(const std::string& what, const std::string& path, int err, int fd = -1) {
  return what + " " + path + ": " + (serverLost(err, fd) ? std::string(kServerLost) : std::strerror(err));
}

// A byte range as the open-file-description lock calls take it; l_pid must be 0 for them.
struct flock lockRange(short type, std::uint64_t offset, std::uint64_t length) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  fl.l_pid = 0;
  return fl;
}

class PosixFile final : public File {
 public:
  PosixFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  ~PosixFile() override {
    unmap();
    if (fd_ >= 0) ::close(fd_);  // closing the description releases its locks
  }

  const std::string& path() const override { return path_; }

  IoResult read(std::uint64_t offset, std::size_t n, char* buf, std::size_t* got) override {
    if (wantMap_ && n > 0 && !mapped(offset, n) && ++readsPastMap_ >= kReadsBeforeGrowing) growMap();
    if (mapped(offset, n)) {
      if (!copyMapped(buf, map_ + offset, n)) {
        *got = 0;
        return IoResult::failure("cannot read " + path_ + ": the file was cut short by another program");
      }
      *got = n;
      return IoResult::success();
    }
    std::size_t done = 0;
    while (done < n) {
      ssize_t r = ::pread(fd_, buf + done, n - done, static_cast<off_t>(offset + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        *got = done;
        return IoResult::failure(errorText("cannot read", path_, errno, fd_));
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
      ssize_t r = ::pwrite(fd_, data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        return IoResult::failure(errorText("cannot write", path_, errno, fd_));
      }
      if (r == 0) return IoResult::failure("cannot write " + path_ + ": no space written");
      done += static_cast<std::size_t>(r);
    }
    return IoResult::success();
  }

  IoResult size(std::uint64_t* out) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return IoResult::failure(errorText("cannot stat", path_, errno, fd_));
    *out = static_cast<std::uint64_t>(st.st_size);
    return IoResult::success();
  }

  IoResult truncate(std::uint64_t length) override {
    // The mapped range never reaches past the end: touching it there would fault.
    if (length < mapLength_) mapLength_ = static_cast<std::size_t>(length);
    while (::ftruncate(fd_, static_cast<off_t>(length)) != 0) {
      if (errno == EINTR) continue;
      return IoResult::failure(errorText("cannot truncate", path_, errno, fd_));
    }
    return IoResult::success();
  }

  IoResult sync() override {
    while (::fsync(fd_) != 0) {
      if (errno == EINTR) continue;
      return IoResult::failure(errorText("cannot sync", path_, errno, fd_));
    }
    return IoResult::success();
  }

  LockResult lock(std::uint64_t offset, std::uint64_t length, bool exclusive) override {
    struct flock fl = lockRange(exclusive ? F_WRLCK : F_RDLCK, offset, length);
    while (::fcntl(fd_, F_OFD_SETLK, &fl) != 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EACCES) return LockResult::Busy;
      return LockResult::Error;
    }
    return LockResult::Granted;
  }

  LockResult test(std::uint64_t offset, std::uint64_t length, bool exclusive) override {
    struct flock fl = lockRange(exclusive ? F_WRLCK : F_RDLCK, offset, length);
    while (::fcntl(fd_, F_OFD_GETLK, &fl) != 0) {
      if (errno == EINTR) continue;
      return LockResult::Error;
    }
    return fl.l_type == F_UNLCK ? LockResult::Granted : LockResult::Busy;
  }

  void unlock(std::uint64_t offset, std::uint64_t length) override {
    struct flock fl = lockRange(F_UNLCK, offset, length);
    while (::fcntl(fd_, F_OFD_SETLK, &fl) != 0 && errno == EINTR) {
    }
  }

  void mapReads() override {
    wantMap_ = true;
    growMap();
  }

  bool mapped(std::uint64_t offset, std::size_t n) const override {
    return map_ && offset <= mapLength_ && n <= mapLength_ - offset;
  }

 private:
  // Reads past the mapped bytes before the mapping is grown: a file that grows a record at a time
  // (appends by this or another station) is not remapped on every append.
  static constexpr int kReadsBeforeGrowing = 16;

  // Maps (or grows the mapping to) the whole file as it is now; a failure leaves reads to the file.
  void growMap() {
    readsPastMap_ = 0;
    struct stat st;
    if (::fstat(fd_, &st) != 0 || st.st_size <= 0) return;
    const auto size = static_cast<std::size_t>(st.st_size);
    if (size <= mapSize_) {
      mapLength_ = size;
      return;
    }
    void* m =
        map_ ? ::mremap(map_, mapSize_, size, MREMAP_MAYMOVE) : ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd_, 0);
    if (m == MAP_FAILED) return;
    map_ = static_cast<char*>(m);
    mapSize_ = mapLength_ = size;
  }

  void unmap() {
    if (map_) ::munmap(map_, mapSize_);
    map_ = nullptr;
    mapSize_ = mapLength_ = 0;
  }

  std::string path_;
  int fd_;
  bool wantMap_ = false;
  char* map_ = nullptr;
  std::size_t mapSize_ = 0;    // bytes mapped
  std::size_t mapLength_ = 0;  // of them, those known to lie within the file (served from the map)
  int readsPastMap_ = 0;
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

  IoResult keepIdentity(const std::string& like, const std::string& path) override {
    struct stat old;
    if (::stat(like.c_str(), &old) != 0) return IoResult::success();
    struct stat now;
    if (::stat(path.c_str(), &now) != 0) return IoResult::failure(errorText("cannot read the owner of", path, errno));
    // A user who may write a group's file but does not own it cannot give the copy away: the
    // owner then stays this user's, and the group (where this user belongs to it) and the mode
    // still follow the old file.
    if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
      if (::chown(path.c_str(), old.st_uid, old.st_gid) != 0) {
        if (errno != EPERM) return IoResult::failure(errorText("cannot set the owner of", path, errno));
        if (now.st_gid != old.st_gid && ::chown(path.c_str(), static_cast<uid_t>(-1), old.st_gid) != 0 &&
            errno != EPERM)
          return IoResult::failure(errorText("cannot set the group of", path, errno));
      }
    }
    if (::chmod(path.c_str(), old.st_mode & 07777) != 0)
      return IoResult::failure(errorText("cannot set the permissions of", path, errno));
    return IoResult::success();
  }
};

}  // namespace

FileSystem& posixFileSystem() {
  static PosixFileSystem fs;  // stateless: one shared instance is as good as many
  return fs;
}

}  // namespace kv::platform
