#include "discover/host_probe.h"
#include "platform/host_files.h"

namespace kv::discover {

namespace {

// A source that hangs (a package database locked, a network mount stuck) costs this much and is
// then skipped; the output of any of them is far below the limit.
constexpr int kCommandTimeoutMs = 30000;
constexpr std::size_t kCommandOutputLimit = 64u << 20;
constexpr std::size_t kFileLimit = 4u << 20;

class ThisHost final : public HostProbe {
 public:
  platform::CommandRun run(const std::vector<std::string>& argv) override {
    return platform::runCommand(argv, kCommandTimeoutMs, kCommandOutputLimit);
  }
  bool readFile(const std::string& path, std::string* out) override {
    return platform::readHostFile(path, kFileLimit, out);
  }
  bool modifiedTime(const std::string& path, std::int64_t* seconds) override {
    return platform::modifiedTime(path, seconds);
  }
  std::string hostName() override { return platform::hostName(); }
  std::string isoDate(std::int64_t seconds) override { return platform::localIsoDate(seconds); }
};

}  // namespace

HostProbe& thisHost() {
  static ThisHost host;
  return host;
}

}  // namespace kv::discover
