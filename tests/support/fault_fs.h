// A file system for tests that wraps another and misbehaves on purpose: it fails the Nth
// changing operation (write, truncate, sync, rename, remove), optionally every one after it too
// (a full disk), it can kill its process at the Nth one (killAt(): a real kill, for a child
// process), and it can forget everything written since each file's last sync, as a power loss
// would (crash()).
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/file.h"

namespace kv::test {

class FaultFileSystem final : public platform::FileSystem {
 public:
  explicit FaultFileSystem(platform::FileSystem& base) : base_(base) {}

  // The n-th changing operation from now on fails (1 = the next); 0 disarms. With sticky, every
  // operation after it fails as well.
  void failAt(long n, bool sticky = false) {
    failAt_ = n <= 0 ? 0 : ops_ + n;
    sticky_ = sticky;
    failed_ = false;
    spareRemovals_ = false;
  }
  // A full disk from the n-th changing operation on: every later one fails as with sticky
  // failAt, except removals, which free space and so still work on a full disk.
  void fullDiskAt(long n) {
    failAt(n, true);
    spareRemovals_ = true;
  }
  // The n-th changing operation from now on (1 = the next) kills this process with SIGKILL before
  // it is made: what was written before stays in the files, as after a real kill. 0 disarms.
  void killAt(long n) { killAt_ = n <= 0 ? 0 : ops_ + n; }
  bool failed() const { return failed_; }
  long operations() const { return ops_; }
  // Puts every file touched through this file system back to its content at its last sync (a
  // file created and never synced becomes empty). Close every file first.
  void crash();

  platform::IoResult open(const std::string& path, platform::OpenMode mode,
                          std::unique_ptr<platform::File>* out) override;
  bool exists(const std::string& path) override { return base_.exists(path); }
  platform::FileKind kind(const std::string& path) override { return base_.kind(path); }
  platform::IoResult remove(const std::string& path) override;
  platform::IoResult rename(const std::string& from, const std::string& to) override;
  platform::IoResult keepIdentity(const std::string& like, const std::string& path) override {
    return base_.keepIdentity(like, path);
  }

  // Internal to the wrapper's files.
  struct Node {
    std::string durable;
  };
  bool shouldFail();
  platform::FileSystem& base() { return base_; }

 private:
  platform::FileSystem& base_;
  std::map<std::string, std::shared_ptr<Node>> nodes_;
  long ops_ = 0;
  long failAt_ = 0;
  long killAt_ = 0;
  bool sticky_ = false;
  bool failed_ = false;
  bool spareRemovals_ = false;
};

}  // namespace kv::test
