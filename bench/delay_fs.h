// A file system at a distance, emulated on the local disk: every call on it is one round trip to
// a file server, which this layer counts and waits for (twice the one-way delay), over the real
// file system's network path (MountKind::Network: no mapping, reads past the cache). A readMany
// is sent together, as the network path sends it: one round trip for each kParallelReads of its
// reads. What it shows is the figure that decides the speed over a network, round trips, beside
// the time they would take at that delay.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/file.h"

namespace kv::bench {

class DelayFileSystem final : public platform::FileSystem {
 public:
  // oneWay: the delay each way; zero counts without waiting.
  explicit DelayFileSystem(std::chrono::microseconds oneWay)
      : base_(platform::makePosixFileSystem(platform::MountKind::Network)), oneWay_(oneWay) {}
  std::uint64_t roundTrips() const { return trips_.load(); }

  platform::IoResult open(const std::string& path, platform::OpenMode mode,
                          std::unique_ptr<platform::File>* out) override {
    trip();
    std::unique_ptr<platform::File> f;
    platform::IoResult r = base_->open(path, mode, &f);
    if (r) *out = std::make_unique<DelayFile>(std::move(f), *this);
    return r;
  }
  bool exists(const std::string& path) override { return trip(), base_->exists(path); }
  platform::FileKind kind(const std::string& path) override { return trip(), base_->kind(path); }
  bool listFolder(const std::string& folder, std::vector<platform::FolderEntry>* entries) override {
    return trip(), base_->listFolder(folder, entries);
  }
  platform::IoResult remove(const std::string& path) override { return trip(), base_->remove(path); }
  platform::IoResult rename(const std::string& from, const std::string& to) override {
    return trip(), base_->rename(from, to);
  }
  platform::IoResult keepIdentity(const std::string& like, const std::string& path) override {
    return trip(), base_->keepIdentity(like, path);
  }
  bool remoteFolder(const std::string& folder) override { return trip(), base_->remoteFolder(folder); }

 private:
  void trip(std::uint64_t n = 1) {
    trips_ += n;
    if (oneWay_.count() > 0) std::this_thread::sleep_for(2 * oneWay_ * static_cast<long>(n));
  }

  class DelayFile final : public platform::File {
   public:
    DelayFile(std::unique_ptr<platform::File> base, DelayFileSystem& fs) : base_(std::move(base)), fs_(fs) {}
    const std::string& path() const override { return base_->path(); }
    platform::IoResult read(std::uint64_t offset, std::size_t n, char* buf, std::size_t* got) override {
      return fs_.trip(), base_->read(offset, n, buf, got);
    }
    platform::IoResult readMany(std::span<platform::ReadRequest> requests) override {
      if (requests.empty()) return platform::IoResult::success();
      fs_.trip((requests.size() + platform::kParallelReads - 1) / platform::kParallelReads);
      return base_->readMany(requests);
    }
    platform::IoResult write(std::uint64_t offset, std::string_view data) override {
      return fs_.trip(), base_->write(offset, data);
    }
    platform::IoResult size(std::uint64_t* out) override { return fs_.trip(), base_->size(out); }
    platform::IoResult truncate(std::uint64_t length) override { return fs_.trip(), base_->truncate(length); }
    platform::IoResult sync() override { return fs_.trip(), base_->sync(); }
    platform::LockResult lock(std::uint64_t offset, std::uint64_t length, bool exclusive) override {
      return fs_.trip(), base_->lock(offset, length, exclusive);
    }
    platform::LockResult test(std::uint64_t offset, std::uint64_t length, bool exclusive) override {
      return fs_.trip(), base_->test(offset, length, exclusive);
    }
    void unlock(std::uint64_t offset, std::uint64_t length) override {
      fs_.trip();
      base_->unlock(offset, length);
    }
    void mayCacheReads(bool cache) override { base_->mayCacheReads(cache); }
    bool remote() const override { return base_->remote(); }

   private:
    std::unique_ptr<platform::File> base_;
    DelayFileSystem& fs_;
  };

  std::unique_ptr<platform::FileSystem> base_;
  std::chrono::microseconds oneWay_;
  std::atomic<std::uint64_t> trips_{0};  // calls come from several threads at once (parallel.h)
};

}  // namespace kv::bench
