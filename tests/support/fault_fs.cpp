/*
 * Passes file operations on to a base file system, counts those that change something and fails
 * the chosen one before it reaches the base. One counter runs across all files opened here, and
 * shouldFail advances it. Each path has a Node with its bytes as of the last sync: sync refreshes
 * it, rename carries it to the new name and crash writes it back. Reads, size queries and locks
 * are not counted.
 */
#include "support/fault_fs.h"

#include <csignal>
#include <unistd.h>

namespace kv::test {

namespace {

using platform::IoResult;

// A file that cannot be read counts as empty, and a short read cuts the string to the bytes that
// came.
std::string readAll(platform::File& f) {
  std::uint64_t size = 0;
  if (!f.size(&size)) return {};
  std::string s(size, '\0');
  std::size_t got = 0;
  if (!f.read(0, size, s.data(), &got)) return {};
  s.resize(got);
  return s;
}

class FaultFile final : public platform::File {
 public:
  FaultFile(FaultFileSystem& fs, std::unique_ptr<platform::File> base, std::shared_ptr<FaultFileSystem::Node> node)
      : fs_(fs), base_(std::move(base)), node_(std::move(node)) {}
  const std::string& path() const override { return base_->path(); }
  IoResult read(std::uint64_t offset, std::size_t n, char* buf, std::size_t* got) override {
    return base_->read(offset, n, buf, got);
  }
  IoResult write(std::uint64_t offset, std::string_view data) override {
    if (fs_.shouldFail()) return IoResult::failure("cannot write " + path() + ": No space left on device");
    return base_->write(offset, data);
  }
  IoResult size(std::uint64_t* out) override { return base_->size(out); }
  IoResult truncate(std::uint64_t length) override {
    if (fs_.shouldFail()) return IoResult::failure("cannot truncate " + path() + ": Input/output error");
    return base_->truncate(length);
  }
  IoResult sync() override {
    if (fs_.shouldFail()) return IoResult::failure("cannot sync " + path() + ": Input/output error");
    IoResult r = base_->sync();
    // Only a sync that succeeded moves the durable copy forward. It is read back whole, so it
    // includes what other handles wrote to the same file.
    if (r) node_->durable = readAll(*base_);
    return r;
  }
  platform::LockResult lock(std::uint64_t offset, std::uint64_t length, bool exclusive) override {
    return base_->lock(offset, length, exclusive);
  }
  void unlock(std::uint64_t offset, std::uint64_t length) override { base_->unlock(offset, length); }
  platform::LockResult test(std::uint64_t offset, std::uint64_t length, bool exclusive) override {
    return base_->test(offset, length, exclusive);
  }

 private:
  // A reference, so the file system must outlive the files it opened.
  FaultFileSystem& fs_;
  std::unique_ptr<platform::File> base_;
  // Shared with the map: after a remove or a new Create of the path, an old handle can still sync
  // into its own node without changing what crash restores.
  std::shared_ptr<FaultFileSystem::Node> node_;
};

}  // namespace

bool FaultFileSystem::shouldFail() {
  // The count is never reset; failAt adds to it. After 10 operations failAt(3) stores 13, so 11
  // and 12 pass and 13 fails, and with sticky 14 and later fail too.
  ++ops_;
  if (killAt_ != 0 && ops_ == killAt_) ::kill(::getpid(), SIGKILL);
  if (failAt_ != 0 && (ops_ == failAt_ || (sticky_ && ops_ > failAt_))) {
    failed_ = true;
    return true;
  }
  return false;
}

IoResult FaultFileSystem::open(const std::string& path, platform::OpenMode mode, std::unique_ptr<platform::File>* out) {
  // The mode is tested first, so opening an existing file does not use up a number.
  if (mode == platform::OpenMode::Create && shouldFail())
    return IoResult::failure("cannot open " + path + ": No space left on device");
  std::unique_ptr<platform::File> f;
  IoResult r = base_.open(path, mode, &f);
  if (!r) return r;
  auto& node = nodes_[path];
  if (!node) {
    node = std::make_shared<Node>();
    if (mode != platform::OpenMode::Create) node->durable = readAll(*f);
  } else if (mode == platform::OpenMode::Create) {
    // A new file under an old name: until synced, a crash leaves it empty.
    node = std::make_shared<Node>();
  }
  *out = std::make_unique<FaultFile>(*this, std::move(f), node);
  return r;
}

IoResult FaultFileSystem::remove(const std::string& path) {
  // shouldFail comes first, so a spared removal is still counted.
  if (shouldFail() && !spareRemovals_) return IoResult::failure("cannot remove " + path + ": Input/output error");
  IoResult r = base_.remove(path);
  if (r) nodes_.erase(path);
  return r;
}

IoResult FaultFileSystem::rename(const std::string& from, const std::string& to) {
  if (shouldFail()) return IoResult::failure("cannot rename " + from + ": Input/output error");
  // Remember what `from` holds durably before it moves (a file never opened here is durable).
  if (!nodes_.count(from)) {
    std::unique_ptr<platform::File> f;
    auto node = std::make_shared<Node>();
    if (base_.open(from, platform::OpenMode::ReadOnly, &f)) node->durable = readAll(*f);
    nodes_[from] = node;
  }
  IoResult r = base_.rename(from, to);
  if (r) {
    // The node itself moves, so a handle opened under the old name keeps updating the right entry
    // when it syncs. What the target held before is forgotten.
    nodes_[to] = nodes_[from];
    nodes_.erase(from);
  }
  return r;
}

void FaultFileSystem::crash() {
  for (auto& [path, node] : nodes_) {
    std::unique_ptr<platform::File> f;
    if (!base_.exists(path)) continue;
    // Restoring goes straight to the base, so it is not counted and no armed fault can stop it.
    if (!base_.open(path, platform::OpenMode::ReadWrite, &f)) continue;
    (void)f->truncate(0);
    (void)f->write(0, node->durable);
  }
  // Disarmed so that recovery after the crash can write; the operation count runs on.
  failAt_ = 0;
  failed_ = false;
}

}  // namespace kv::test
