// A file system that counts every call the engine makes of it (and so of the OS: each call on a
// file is one system call of the real file system), for the benchmarks that count system calls
// per record. It wraps the real file system and changes nothing else. The count is atomic, since
// the engine makes calls from several threads at once (platform/parallel.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/file.h"

namespace kv::bench {

class CountingFileSystem final : public platform::FileSystem {
 public:
  explicit CountingFileSystem(platform::FileSystem& base) : base_(base) {}
  std::uint64_t calls() const { return calls_.load(); }

  platform::IoResult open(const std::string& path, platform::OpenMode mode,
                          std::unique_ptr<platform::File>* out) override {
    ++calls_;
    std::unique_ptr<platform::File> f;
    platform::IoResult r = base_.open(path, mode, &f);
    if (r) *out = std::make_unique<CountingFile>(std::move(f), calls_);
    return r;
  }
  bool exists(const std::string& path) override {
    ++calls_;
    return base_.exists(path);
  }
  platform::FileKind kind(const std::string& path) override {
    ++calls_;
    return base_.kind(path);
  }
  bool listFolder(const std::string& folder, std::vector<platform::FolderEntry>* entries) override {
    ++calls_;  // an open, a read or two of the folder and a close, counted as one
    return base_.listFolder(folder, entries);
  }
  platform::IoResult remove(const std::string& path) override {
    ++calls_;
    return base_.remove(path);
  }
  platform::IoResult rename(const std::string& from, const std::string& to) override {
    ++calls_;
    return base_.rename(from, to);
  }
  bool remoteFolder(const std::string& folder) override {
    ++calls_;
    return base_.remoteFolder(folder);
  }

 private:
  class CountingFile final : public platform::File {
   public:
    CountingFile(std::unique_ptr<platform::File> base, std::atomic<std::uint64_t>& calls)
        : base_(std::move(base)), calls_(calls) {}
    const std::string& path() const override { return base_->path(); }
    platform::IoResult read(std::uint64_t offset, std::size_t n, char* buf, std::size_t* got) override {
      // A read served from the file's mapping makes no system call.
      if (!base_->mapped(offset, n)) ++calls_;
      return base_->read(offset, n, buf, got);
    }
    platform::IoResult write(std::uint64_t offset, std::string_view data) override {
      ++calls_;
      return base_->write(offset, data);
    }
    platform::IoResult size(std::uint64_t* out) override {
      ++calls_;
      return base_->size(out);
    }
    platform::IoResult truncate(std::uint64_t length) override {
      ++calls_;
      return base_->truncate(length);
    }
    platform::IoResult sync() override {
      ++calls_;
      return base_->sync();
    }
    platform::LockResult lock(std::uint64_t offset, std::uint64_t length, bool exclusive) override {
      ++calls_;
      return base_->lock(offset, length, exclusive);
    }
    void unlock(std::uint64_t offset, std::uint64_t length) override {
      ++calls_;
      base_->unlock(offset, length);
    }
    platform::LockResult test(std::uint64_t offset, std::uint64_t length, bool exclusive) override {
      ++calls_;
      return base_->test(offset, length, exclusive);
    }
    void mayCacheReads(bool cache) override { base_->mayCacheReads(cache); }
    bool remote() const override { return base_->remote(); }

    void mapReads() override {
      ++calls_;  // the mapping itself: a status call and a map call, counted as one
      base_->mapReads();
    }
    bool mapped(std::uint64_t offset, std::size_t n) const override { return base_->mapped(offset, n); }

   private:
    std::unique_ptr<platform::File> base_;
    std::atomic<std::uint64_t>& calls_;
  };

  platform::FileSystem& base_;
  std::atomic<std::uint64_t> calls_{0};
};

}  // namespace kv::bench
