#include "support/headless_runtime.h"

#include "support/headless_platform.h"

namespace kv::test {

HeadlessRuntime::HeadlessRuntime(bool colour)
    : terminal(clock, colour), os(headlessPlatform(terminal, clock, sound, printer, env)), screen(os), scope(screen) {}

std::string HeadlessRuntime::rowTrimmed(int r) const {
  std::string s = row(r);
  auto end = s.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

}  // namespace kv::test
