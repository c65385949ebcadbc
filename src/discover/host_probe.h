// Everything a scan asks of the host, behind one interface: run a program, read a small file,
// the time a file was changed, the host name. The real host goes through platform/; the tests
// give a host of fixtures, so that the sources this machine lacks are read from their captured
// output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/run_command.h"

namespace kv::discover {

class HostProbe {
 public:
  virtual ~HostProbe() = default;
  virtual platform::CommandRun run(const std::vector<std::string>& argv) = 0;
  // The file's text; false when it is missing or cannot be read by this user.
  virtual bool readFile(const std::string& path, std::string* out) = 0;
  virtual bool modifiedTime(const std::string& path, std::int64_t* seconds) = 0;
  virtual std::string hostName() = 0;
  // YYYY-MM-DD of a moment in seconds since 1970, in the host's time zone.
  virtual std::string isoDate(std::int64_t seconds) = 0;
};

// The host this program runs on.
HostProbe& thisHost();

}  // namespace kv::discover
