// Files as the program uses them: positioned reads and writes, size, sync, and byte-range locks
// that conflict between any two opens of the file, also two opens in one process (Linux
// open-file-description locks), so one process can play several stations in tests. The table
// engine and every screen reach files only through FileSystem (the platform bundle's), so tests
// can put a fault layer underneath.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv::platform {

// The outcome of a file operation; message names the file and the OS error.
struct [[nodiscard]] IoResult {
  bool ok = true;
  std::string message;
  explicit operator bool() const { return ok; }
  static IoResult success() { return {}; }
  static IoResult failure(std::string msg) { return {false, std::move(msg)}; }
};

// The reason a file operation gives when the server of a network folder cannot be reached, or
// dropped this open (and with it its locks) while the link was down. Callers tell it from other
// failures by this text, the one thing every conversion of an IoResult keeps.
inline constexpr std::string_view kServerLost = "the connection to the file server was lost";
inline bool lostServer(std::string_view message) { return message.find(kServerLost) != std::string_view::npos; }

enum class [[nodiscard]] LockResult{Granted, Busy, Error};

// How many reads File::readMany has in flight at once on a network file.
inline constexpr std::size_t kParallelReads = 16;

// One read of File::readMany: n bytes at offset into buf; got is set to the bytes read.
struct ReadRequest {
  std::uint64_t offset = 0;
  std::size_t n = 0;
  char* buf = nullptr;
  std::size_t got = 0;
};

class File {
 public:
  virtual ~File() = default;
  virtual const std::string& path() const = 0;
  // Reads up to n bytes at offset into buf; *got is set to the bytes read (short at the end).
  virtual IoResult read(std::uint64_t offset, std::size_t n, char* buf, std::size_t* got) = 0;
  virtual IoResult write(std::uint64_t offset, std::string_view data) = 0;
  virtual IoResult size(std::uint64_t* out) = 0;
  virtual IoResult truncate(std::uint64_t length) = 0;
  virtual IoResult sync() = 0;
  // sync() for a file whose size is durable already and whose writes since were in place: the
  // data reaches the disk, the times need not (one journal commit of the file system fewer).
  virtual IoResult syncData() { return sync(); }
  // Starts writing the file's changes to the disk without waiting for them, ahead of its sync():
  // several files' writes then go out together, a long write that ends in a sync waits at its end
  // only for what is left, and the syncs mostly wait for work already done.
  // Only a hint: nothing is promised until sync() returns.
  virtual void startSync() {}
  // Byte-range lock without waiting: Busy when another open holds a conflicting lock.
  virtual LockResult lock(std::uint64_t offset, std::uint64_t length, bool exclusive) = 0;
  virtual void unlock(std::uint64_t offset, std::uint64_t length) = 0;
  // Whether lock() would be granted now, taking nothing: Busy when another open holds a
  // conflicting lock. Unlike lock(), an exclusive question needs no write access, so an open for
  // reading can still learn whether anybody else has the file open or is changing it.
  virtual LockResult test(std::uint64_t offset, std::uint64_t length, bool exclusive) {
    LockResult r = lock(offset, length, exclusive);
    if (r == LockResult::Granted) unlock(offset, length);
    return r;
  }
  // Asks that reads be served from a read-only mapping of the file where the platform has one,
  // with no system call per read: for a file read often in small pieces (a table's records in
  // index order, the text viewer's buffers). Reads see every write to the file, this open's and
  // other programs', as reads from the file do. Bytes past the file's end as mapped are read from
  // the file as before (the mapping grows to follow a file that grows); a file cut short by
  // another program meanwhile gives a failed read, never a crash. Only the pages read are brought
  // in; they are the OS's cached pages of the file, not memory of the program's own. Without
  // mappings, nothing changes.
  virtual void mapReads() {}
  // Whether a read of these bytes would be served from the mapping (no system call).
  virtual bool mapped(std::uint64_t /*offset*/, std::size_t /*n*/) const { return false; }
  // Several reads at once, each as read() would make it; the first failure is returned. Where
  // each read is a round trip to a file server, they go out together, so that a batch of them
  // costs about one round trip rather than one each.
  virtual IoResult readMany(std::span<ReadRequest> requests) {
    for (ReadRequest& q : requests)
      if (IoResult r = read(q.offset, q.n, q.buf, &q.got); !r) return r;
    return IoResult::success();
  }
  // Whether reads may come from this machine's cache of the file. On a network file system the
  // client's cache may hold bytes another station has since changed, so reads there bypass it
  // unless the caller says nobody else changes the file while this open lasts (a table open for
  // exclusive use). A local file system has one cache for every station: nothing changes there.
  virtual void mayCacheReads(bool /*cache*/) {}
  // Whether the file lies on a network (or user-space) file system, where every call is a round
  // trip to a server and the client may cache what others changed.
  virtual bool remote() const { return false; }
};

enum class OpenMode { ReadWrite, ReadOnly, Create /* create or truncate, read-write */ };

// What a name stands for, following links.
enum class FileKind { Missing, Regular, Directory, Other };

// A name of a folder listing; kind is empty where the listing does not tell it (a link, or a file
// system that gives no kinds in listings).
struct FolderEntry {
  std::string name;
  std::optional<FileKind> kind;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual IoResult open(const std::string& path, OpenMode mode, std::unique_ptr<File>* out) = 0;
  virtual bool exists(const std::string& path) = 0;
  // A file system without folders (a test's in-memory one) has only regular files.
  virtual FileKind kind(const std::string& path) { return exists(path) ? FileKind::Regular : FileKind::Missing; }
  // The names in folder ("" is the current folder), each with its kind where the listing tells it,
  // for a caller that asks about many names of one folder: one listing instead of a lookup per
  // name (on a network folder each is a round trip). False where this file system cannot list
  // one: the caller asks each name.
  virtual bool listFolder(const std::string& /*folder*/, std::vector<FolderEntry>* /*entries*/) { return false; }
  virtual IoResult remove(const std::string& path) = 0;  // a missing file is no error
  // Atomically replaces to with from; then syncs the directory so the rename survives a crash.
  virtual IoResult rename(const std::string& from, const std::string& to) = 0;
  // Gives path the owner, group and permission bits of like, so that a file built beside another
  // and renamed over it keeps the identity the folder's users rely on (a group-shared inventory
  // stays writable by the group). Nothing happens when like does not exist. The owner is given
  // only where the system allows it (root, or the same user); the group where this user belongs
  // to it; the mode always, since this user owns the new file.
  virtual IoResult keepIdentity(const std::string& /*like*/, const std::string& /*path*/) {
    return IoResult::success();
  }
  // Whether the files of folder ("" is the current folder) lie on a network (or user-space) file
  // system, as File::remote() tells of one open file: where each call is a round trip, so that
  // work on many files is worth doing at once. False where this file system cannot tell.
  virtual bool remoteFolder(const std::string& /*folder*/) { return false; }
  // Whether its files may be opened, written and removed from several threads at once (the real
  // file system). A wrapper that counts or records its operations says no: work on it then runs
  // one job after another, in a fixed order.
  virtual bool concurrent() const { return false; }
};

// The real file system. How it tells a network mount (see remote() above): by the type the OS
// gives for the file system a file lies on (Detect: NFS, SMB, FUSE, 9p and the like), or as given
// for every file (Local, Network), so that tests exercise the network path on a local disk.
// A file system seen through one listing of a folder, for a caller that asks about many names of
// it (the check of every table, the search for the copies runs left): exists() and kind() of a
// name of that folder are answered from the listing, everything else is passed on. A listing is
// of its moment, as a lookup is: a name made afterwards is not in it. A name listed exactly is
// there, with the kind listed; one that is not listed in any case of its letters is not (also on
// a folder whose names ignore case); only one listed in other case, one whose kind the listing
// does not tell, one of another folder, or any name where the folder could not be listed is
// looked up. A removal, a rename or a creation through it ends the listing's use: later questions
// are lookups.
class FolderNames final : public FileSystem {
 public:
  // prefix: the folder's paths begin with it ("" for the current folder, else ending in '/').
  FolderNames(FileSystem& fs, std::string prefix);

  IoResult open(const std::string& path, OpenMode mode, std::unique_ptr<File>* out) override {
    if (mode == OpenMode::Create) listed_ = false;  // a name it may make is not in the listing
    return fs_.open(path, mode, out);
  }
  bool exists(const std::string& path) override;
  FileKind kind(const std::string& path) override;
  bool listFolder(const std::string& folder, std::vector<FolderEntry>* entries) override {
    return fs_.listFolder(folder, entries);
  }
  IoResult remove(const std::string& path) override {
    listed_ = false;
    return fs_.remove(path);
  }
  IoResult rename(const std::string& from, const std::string& to) override {
    listed_ = false;
    return fs_.rename(from, to);
  }
  IoResult keepIdentity(const std::string& like, const std::string& path) override {
    return fs_.keepIdentity(like, path);
  }
  bool remoteFolder(const std::string& folder) override { return fs_.remoteFolder(folder); }

 private:
  // What the listing tells of path: listed exactly (entry set), not there, or not told.
  enum class Listed { Exactly, Absent, Unknown };
  Listed find(const std::string& path, const FolderEntry** entry) const;

  FileSystem& fs_;
  std::string prefix_;
  bool listed_ = false;
  std::vector<FolderEntry> entries_;  // by name
  std::vector<std::string> folded_;   // the names in lower case, sorted
};

enum class MountKind { Detect, Local, Network };
FileSystem& posixFileSystem();
std::unique_ptr<FileSystem> makePosixFileSystem(MountKind kind);

// The whole file at path read into out, as large as it is when read: for the small files read
// at once (the configuration file, a journal, a print file, a file of the system's own).
IoResult readWholeFile(FileSystem& fs, const std::string& path, std::string* out);

// Standard input copied to its end into a private file without a name (in $TMPDIR, else /tmp),
// open for reading: a pipe read once becomes a file that can be read again, and the copy goes with
// the process however it ends. The file's path() is "standard input".
IoResult spoolStandardInput(std::unique_ptr<File>* out);

}  // namespace kv::platform
