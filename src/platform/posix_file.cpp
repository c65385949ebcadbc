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
// - Network and user-space file systems (told by fstatfs at open: NFS, SMB/CIFS, FUSE, 9p, AFS,
//   Ceph, Lustre...; or as the file system was made, MountKind) are read differently, because
//   there the client keeps a cache of its own that does not see other clients' writes, and every
//   call is a round trip to the server:
//   * no mapping: a mapping of such a file shows the client's cached pages (stale), or is refused
//     (ENODEV on a mount without caching). A mapping that failed anywhere is not tried again.
//   * reads bypass the client's cache: through a second open of the file with O_DIRECT (a
//     read-only open sets O_DIRECT on its own descriptor instead, saving the second open and its
//     close), a whole number of aligned blocks at a time into an aligned bounce buffer (a small
//     unaligned O_DIRECT read fails with EINVAL), the asked-for bytes copied out. The kernel writes this
//     open's own dirty pages of the range first, so this station's writes show too. Where the
//     file system takes no O_DIRECT, the cached pages of the range are dropped before each read
//     (POSIX_FADV_DONTNEED), so the read goes to the server. mayCacheReads(true) (a table open
//     for exclusive use: nobody else writes it) lets reads go through the cache again.
//   * readMany() hands its reads to the worker threads (parallel.h), so that a batch of reads
//     costs about one round trip; on a local disk they are made one after the other (each is a
//     copy from the page cache, or from the mapping). A read longer than a client sends in one
//     request (128 KiB, a FUSE client's max_read) is read in pieces of that size, together, there
//     as in read(): the client would send its requests one after another, a round trip each.
// - A network folder whose server went away fails with errors a local disk never gives
//   (ENOTCONN while the link is down; EBADFD, ESTALE or EBADF afterwards on an open whose locks
//   the server dropped) and, on a network or FUSE file system, with EIO. Their message says
//   kServerLost instead of the OS text, so that the engine can say the change was not stored.
// - rename() is atomic within one directory; the directory is synced afterwards so the new name
//   survives a power loss, not only a crash of the program.
// - spoolStandardInput copies descriptor 0 into an O_TMPFILE file (mode 0600, never named; where
//   the file system has no such files, a mkstemp file unlinked at once), so nobody else can open
//   or change the copy between two reads of it.
// - Files are created 0666 and the user's umask decides, so that several users sharing one
//   folder can open the same tables when their umask allows it. A file built beside another and
//   renamed over it takes the old one's owner, group and mode first (keepIdentity).
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

#include "platform/file.h"
#include "platform/mapped_copy.h"
#include "platform/parallel.h"

namespace kv::platform {

namespace {

// File system types (statfs f_type) whose clients cache file contents apart from the server, or
// reach it over a link: NFS, SMB/CIFS (three magics), FUSE (GlusterFS's client among others),
// 9p, AFS, Ceph, Coda, NCP, Lustre, and OCFS2 and GFS2, shared disks with a cache per node.
bool remoteType(long type) {
  switch (static_cast<unsigned long>(type) & 0xFFFFFFFFul) {
    case 0x6969ul:      // NFS
    case 0x517Bul:      // SMB
    case 0xFF534D42ul:  // CIFS
    case 0xFE534D42ul:  // SMB2
    case 0x65735546ul:  // FUSE
    case 0x01021997ul:  // 9p
    case 0x5346414Ful:  // AFS
    case 0x6B414653ul:  // kAFS
    case 0x00C36400ul:  // Ceph
    case 0x73757245ul:  // Coda
    case 0x564Cul:      // NCP
    case 0x0BD00BD0ul:  // Lustre
    case 0x7461636Ful:  // OCFS2
    case 0x01161970ul:  // GFS2
      return true;
    default: return false;
  }
}

// Whether fd's file lies on a file system served over a network (or through FUSE, which the
// network clients use), where an EIO means the server rather than a disk.
bool onNetworkFileSystem(int fd) {
  struct statfs fs;
  return fd >= 0 && ::fstatfs(fd, &fs) == 0 && remoteType(static_cast<long>(fs.f_type));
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

// The aligned bounce buffer of one thread's direct reads, grown as needed.
class BounceBuffer {
 public:
  static constexpr std::size_t kAlign = 4096;
  ~BounceBuffer() { std::free(data_); }
  char* reserve(std::size_t n) {
    if (n > size_) {
      std::free(data_);
      data_ = static_cast<char*>(std::aligned_alloc(kAlign, n));
      size_ = data_ ? n : 0;
    }
    return data_;
  }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
};

class PosixFile final : public File {
 public:
  PosixFile(std::string path, int fd, bool remote, bool readOnly = false)
      : path_(std::move(path)), fd_(fd), remote_(remote), readOnly_(readOnly) {}
  ~PosixFile() override {
    unmap();
    if (directFd_ >= 0 && directFd_ != fd_) ::close(directFd_);
    if (fd_ >= 0) ::close(fd_);  // closing the description releases its locks
  }

  const std::string& path() const override { return path_; }

  IoResult read(std::uint64_t offset, std::size_t n, char* buf, std::size_t* got) override {
    if (remote_ && n > kNetworkPiece) {
      ReadRequest whole{offset, n, buf, 0};
      IoResult r = readMany(std::span<ReadRequest>(&whole, 1));
      *got = whole.got;
      return r;
    }
    if (remote_ && !cacheReads_) return readPastCache(offset, n, buf, got);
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

  IoResult readMany(std::span<ReadRequest> requests) override {
    if (!remote_) return File::readMany(requests);
    // Every read in pieces of at most kNetworkPiece, all of them at once.
    struct Piece {
      std::size_t request;
      ReadRequest read;
    };
    std::vector<Piece> pieces;
    for (std::size_t i = 0; i < requests.size(); ++i) {
      const ReadRequest& q = requests[i];
      for (std::size_t at = 0; at < q.n; at += kNetworkPiece)
        pieces.push_back({i, {q.offset + at, std::min(kNetworkPiece, q.n - at), q.buf + at, 0}});
    }
    if (pieces.size() < 2) return File::readMany(requests);
    std::vector<IoResult> results(pieces.size());
    runAll(pieces.size(), [&](std::size_t i) {
      ReadRequest& q = pieces[i].read;
      results[i] = read(q.offset, q.n, q.buf, &q.got);
    });
    for (IoResult& r : results)
      if (!r) return r;
    // A read has the bytes of its pieces up to the first short one (the end of the file).
    std::vector<bool> ended(requests.size(), false);
    for (ReadRequest& q : requests) q.got = 0;
    for (const Piece& p : pieces) {
      if (ended[p.request]) continue;
      requests[p.request].got += p.read.got;
      ended[p.request] = p.read.got < p.read.n;
    }
    return IoResult::success();
  }

  void mayCacheReads(bool cache) override {
    cacheReads_ = cache;
    // Reads through the cache are made on the open's own descriptor, so without O_DIRECT there.
    if (cache && directFd_ == fd_) {
      dropDirectFlag();
      directFd_ = -1;
    }
  }
  bool remote() const override { return remote_; }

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

  // A file system that cannot start it (a network mount, a pipe) has it done by the sync.
  void startSync() override { (void)::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE); }

  IoResult syncData() override {
    while (::fdatasync(fd_) != 0) {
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
    if (remote_) return;  // see the note at the top: stale or refused there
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
  // The largest read a network file's client sends in one request: a FUSE client's default
  // max_read (NFS and SMB clients take more in one, and send a piece this size in one too). A
  // longer read goes to the server in turn, a request after another; its pieces read at once cost
  // about one round trip.
  static constexpr std::size_t kNetworkPiece = 128 * 1024;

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
    if (m == MAP_FAILED) {
      // Not tried again: a file system that refuses one mapping refuses the next, and every try
      // is a system call (a round trip, on a network). What is mapped already stays in use.
      wantMap_ = false;
      return;
    }
    map_ = static_cast<char*>(m);
    mapSize_ = mapLength_ = size;
  }

  // A read that bypasses the client's cache (see the note at the top).
  IoResult readPastCache(std::uint64_t offset, std::size_t n, char* buf, std::size_t* got) {
    *got = 0;
    if (n == 0) return IoResult::success();
    if (!direct_.load(std::memory_order_relaxed)) return readDropped(offset, n, buf, got);
    if (directFd_ < 0) {
      std::lock_guard<std::mutex> g(directOpen_);
      if (directFd_ < 0 && !openDirect()) {
        direct_ = false;
        return readDropped(offset, n, buf, got);
      }
    }
    constexpr std::uint64_t kAlign = BounceBuffer::kAlign;
    const std::uint64_t start = offset / kAlign * kAlign;
    const std::uint64_t end = (offset + n + kAlign - 1) / kAlign * kAlign;
    const auto length = static_cast<std::size_t>(end - start);
    thread_local BounceBuffer bounce;
    char* b = bounce.reserve(length);
    if (!b) return IoResult::failure(errorText("cannot read", path_, ENOMEM));
    const int fd = directFd_.load();
    std::size_t done = 0;
    while (done < length) {
      ssize_t r = ::pread(fd, b + done, length - done, static_cast<off_t>(start + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        if (errno == EINVAL && done == 0) {
          // The file system wants other alignments, or takes no direct reads after all.
          direct_ = false;
          if (fd == fd_) dropDirectFlag();
          return readDropped(offset, n, buf, got);
        }
        return IoResult::failure(errorText("cannot read", path_, errno));
      }
      if (r == 0) break;  // end of file
      done += static_cast<std::size_t>(r);
      if (done % kAlign != 0) break;  // a short read ends at the end of the file
    }
    const auto skip = static_cast<std::size_t>(offset - start);
    *got = done > skip ? std::min(n, done - skip) : 0;
    if (*got > 0) std::memcpy(buf, b + skip, *got);
    return IoResult::success();
  }

  // Where the file system takes no direct reads: the cached pages of the range dropped first.
  IoResult readDropped(std::uint64_t offset, std::size_t n, char* buf, std::size_t* got) {
    (void)::posix_fadvise(fd_, static_cast<off_t>(offset), static_cast<off_t>(n), POSIX_FADV_DONTNEED);
    std::size_t done = 0;
    while (done < n) {
      ssize_t r = ::pread(fd_, buf + done, n - done, static_cast<off_t>(offset + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        *got = done;
        return IoResult::failure(errorText("cannot read", path_, errno));
      }
      if (r == 0) break;
      done += static_cast<std::size_t>(r);
    }
    *got = done;
    return IoResult::success();
  }

  // The descriptor of the direct reads. A read-only open reads through its own, with O_DIRECT set
  // on it (nothing is written through it, and setting the flag asks nothing of the server): no
  // second open and close, each a round trip or two. Otherwise, or where the flag cannot be set,
  // a second open of the same file (through its descriptor, whatever became of its name); the
  // locks stay with the first one either way.
  bool openDirect() {
    if (readOnly_) {
      const int flags = ::fcntl(fd_, F_GETFL);
      if (flags >= 0 && ::fcntl(fd_, F_SETFL, flags | O_DIRECT) == 0) {
        directFd_ = fd_;
        return true;
      }
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    int fd;
    do {
      fd = ::open(self.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    directFd_ = fd;
    return true;
  }

  // Back to reads through the cache on the open's own descriptor (readDropped reads there).
  void dropDirectFlag() {
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0) (void)::fcntl(fd_, F_SETFL, flags & ~O_DIRECT);
  }

  void unmap() {
    if (map_) ::munmap(map_, mapSize_);
    map_ = nullptr;
    mapSize_ = mapLength_ = 0;
  }

  std::string path_;
  int fd_;
  bool remote_;
  bool readOnly_;
  bool cacheReads_ = false;
  std::atomic<bool> direct_{true};  // direct reads work here (so far)
  std::mutex directOpen_;
  std::atomic<int> directFd_{-1};  // opened once, by the first direct read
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
  explicit PosixFileSystem(MountKind kind) : kind_(kind) {}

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
    *out = std::make_unique<PosixFile>(path, fd, remote(fd), mode == OpenMode::ReadOnly);
    return IoResult::success();
  }

  bool exists(const std::string& path) override {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
  }

  bool listFolder(const std::string& folder, std::vector<FolderEntry>* entries) override {
    entries->clear();
    DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return false;
    while (const dirent* e = ::readdir(d)) {
      const std::string_view n = e->d_name;
      if (n == "." || n == "..") continue;
      std::optional<FileKind> kind;  // a link (followed by kind()) or an untold kind is looked up
      switch (e->d_type) {
        case DT_REG: kind = FileKind::Regular; break;
        case DT_DIR: kind = FileKind::Directory; break;
        case DT_FIFO:
        case DT_CHR:
        case DT_BLK:
        case DT_SOCK: kind = FileKind::Other; break;
        default: break;
      }
      entries->push_back({std::string(n), kind});
    }
    ::closedir(d);
    return true;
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

  bool remoteFolder(const std::string& folder) override {
    if (kind_ != MountKind::Detect) return kind_ == MountKind::Network;
    struct statfs st;
    int rc;
    do {
      rc = ::statfs(folder.empty() ? "." : folder.c_str(), &st);
    } while (rc != 0 && errno == EINTR);
    return rc == 0 && remoteType(static_cast<long>(st.f_type));
  }

  // Each call is system calls on its own descriptors and names; nothing is kept between calls.
  bool concurrent() const override { return true; }

 private:
  bool remote(int fd) const {
    if (kind_ != MountKind::Detect) return kind_ == MountKind::Network;
    struct statfs st;
    int rc;
    do {
      rc = ::fstatfs(fd, &st);
    } while (rc != 0 && errno == EINTR);
    return rc == 0 && remoteType(static_cast<long>(st.f_type));
  }

  MountKind kind_;
};

}  // namespace

FileSystem& posixFileSystem() {
  static PosixFileSystem fs(MountKind::Detect);  // stateless: one shared instance is as good as many
  return fs;
}

IoResult spoolStandardInput(std::unique_ptr<File>* out) {
  const char* env = std::getenv("TMPDIR");
  const std::string folder = env && *env ? env : "/tmp";
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::string name = folder + "/kovasto-stdin-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return IoResult::failure(errorText("cannot make a file in", folder, errno));
    ::unlink(name.c_str());
  }
  // A private copy on a local temporary folder: read through the cache like any local file.
  auto file = std::make_unique<PosixFile>("standard input", fd, false);
  char buf[1 << 16];
  for (std::uint64_t at = 0;;) {
    ssize_t got = ::read(STDIN_FILENO, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return IoResult::failure(errorText("cannot read", "standard input", errno));
    if (got == 0) break;
    if (IoResult r = file->write(at, std::string_view(buf, static_cast<std::size_t>(got))); !r)
      return IoResult::failure("cannot keep a copy of it in " + folder + r.message.substr(r.message.rfind(':')));
    at += static_cast<std::uint64_t>(got);
  }
  *out = std::move(file);
  return IoResult::success();
}

std::unique_ptr<FileSystem> makePosixFileSystem(MountKind kind) { return std::make_unique<PosixFileSystem>(kind); }

}  // namespace kv::platform
