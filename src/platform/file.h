// Files as the program uses them: positioned reads and writes, size, sync, and byte-range locks
// that conflict between any two opens of the file, also two opens in one process (Linux
// open-file-description locks), so one process can play several stations in tests. The table
// engine and every screen reach files only through FileSystem (the platform bundle's), so tests
// can put a fault layer underneath.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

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
};

enum class OpenMode { ReadWrite, ReadOnly, Create /* create or truncate, read-write */ };

// What a name stands for, following links.
enum class FileKind { Missing, Regular, Directory, Other };

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual IoResult open(const std::string& path, OpenMode mode, std::unique_ptr<File>* out) = 0;
  virtual bool exists(const std::string& path) = 0;
  // A file system without folders (a test's in-memory one) has only regular files.
  virtual FileKind kind(const std::string& path) { return exists(path) ? FileKind::Regular : FileKind::Missing; }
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
};

// The real file system.
FileSystem& posixFileSystem();

}  // namespace kv::platform
