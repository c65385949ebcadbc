// An in-memory FileSystem for index tests: byte-range locks that conflict between opens like
// open-file-description locks (a lock over one's own lock converts it), a fault switch that makes
// the Nth write or sync fail and every later call fail too (the process "dies" there), and a power
// cut that throws away everything written since each file's last sync.
#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/file.h"

namespace kv::test {

class MemFileSystem : public platform::FileSystem {
 public:
  struct Lock {
    const void* owner;
    std::uint64_t offset, length;
    bool exclusive;
  };
  struct Node {
    std::string data, synced;
    std::vector<Lock> locks;
  };

  // Fail the nth write-or-sync from now on (1 = the next one) and everything after it.
  void dieAfter(int n) { countdown_ = n; }
  void revive() {
    countdown_ = 0;
    dead_ = false;
  }
  // The process dies now: every later write, sync, read and open fails until revive().
  void kill() { dead_ = true; }
  bool dead() const { return dead_; }
  // A power loss: every file goes back to what its last sync made durable.
  void powerCut() {
    for (auto& [name, n] : files_) n->data = n->synced;
  }
  std::string& bytes(const std::string& path) { return files_.at(path)->data; }
  int syncs() const { return syncs_; }

  platform::IoResult open(const std::string& path, platform::OpenMode mode,
                          std::unique_ptr<platform::File>* out) override {
    if (dead_) return platform::IoResult::failure("cannot open " + path + ": dead");
    auto it = files_.find(path);
    if (it == files_.end()) {
      if (mode != platform::OpenMode::Create) return platform::IoResult::failure("cannot open " + path + ": missing");
      it = files_.emplace(path, std::make_shared<Node>()).first;
    } else if (mode == platform::OpenMode::Create) {
      it->second->data.clear();
    }
    *out = std::make_unique<MemFile>(this, path, it->second, mode == platform::OpenMode::ReadOnly);
    return platform::IoResult::success();
  }
  bool exists(const std::string& path) override { return files_.count(path) > 0; }
  platform::IoResult remove(const std::string& path) override {
    files_.erase(path);
    return platform::IoResult::success();
  }
  platform::IoResult rename(const std::string& from, const std::string& to) override {
    auto it = files_.find(from);
    if (it == files_.end()) return platform::IoResult::failure("cannot rename " + from);
    files_[to] = it->second;
    files_.erase(it);
    return platform::IoResult::success();
  }

 private:
  class MemFile final : public platform::File {
   public:
    MemFile(MemFileSystem* fs, std::string path, std::shared_ptr<Node> node, bool readOnly)
        : fs_(fs), path_(std::move(path)), node_(std::move(node)), readOnly_(readOnly) {}
    ~MemFile() override { unlock(0, ~std::uint64_t(0)); }
    const std::string& path() const override { return path_; }
    platform::IoResult read(std::uint64_t offset, std::size_t n, char* buf, std::size_t* got) override {
      *got = 0;
      if (fs_->dead_) return platform::IoResult::failure("cannot read " + path_ + ": dead");
      if (offset < node_->data.size()) {
        *got = std::min<std::size_t>(n, node_->data.size() - offset);
        std::memcpy(buf, node_->data.data() + offset, *got);
      }
      return platform::IoResult::success();
    }
    platform::IoResult write(std::uint64_t offset, std::string_view data) override {
      if (readOnly_ || !fs_->step()) return platform::IoResult::failure("cannot write " + path_);
      if (node_->data.size() < offset + data.size()) node_->data.resize(offset + data.size());
      std::memcpy(node_->data.data() + offset, data.data(), data.size());
      return platform::IoResult::success();
    }
    platform::IoResult size(std::uint64_t* out) override {
      *out = node_->data.size();
      return platform::IoResult::success();
    }
    platform::IoResult truncate(std::uint64_t length) override {
      if (readOnly_ || !fs_->step()) return platform::IoResult::failure("cannot truncate " + path_);
      node_->data.resize(length);
      return platform::IoResult::success();
    }
    platform::IoResult sync() override {
      if (!fs_->step()) return platform::IoResult::failure("cannot sync " + path_);
      node_->synced = node_->data;
      ++fs_->syncs_;
      return platform::IoResult::success();
    }
    platform::LockResult lock(std::uint64_t offset, std::uint64_t length, bool exclusive) override {
      for (const Lock& l : node_->locks)
        if (l.owner != this && overlaps(l, offset, length) && (exclusive || l.exclusive))
          return platform::LockResult::Busy;
      unlock(offset, length);
      node_->locks.push_back({this, offset, length, exclusive});
      return platform::LockResult::Granted;
    }
    void unlock(std::uint64_t offset, std::uint64_t length) override {
      auto& v = node_->locks;
      for (std::size_t i = 0; i < v.size();)
        if (v[i].owner == this && overlaps(v[i], offset, length)) v.erase(v.begin() + std::ptrdiff_t(i));
        else ++i;
    }

   private:
    static bool overlaps(const Lock& l, std::uint64_t offset, std::uint64_t length) {
      std::uint64_t end = length > ~std::uint64_t(0) - offset ? ~std::uint64_t(0) : offset + length;
      return l.offset < end && offset < l.offset + l.length;
    }
    MemFileSystem* fs_;
    std::string path_;
    std::shared_ptr<Node> node_;
    bool readOnly_;
  };

  // Counts a write or sync against the fault switch; false once the process is "dead".
  bool step() {
    if (dead_) return false;
    if (countdown_ > 0 && --countdown_ == 0) {
      dead_ = true;
      return false;
    }
    return true;
  }

  std::map<std::string, std::shared_ptr<Node>> files_;
  int countdown_ = 0;
  bool dead_ = false;
  int syncs_ = 0;
};

}  // namespace kv::test
