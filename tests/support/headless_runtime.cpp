/*
 * Wires the runtime's own terminal, clock, sound, printer and environment into one platform
 * bundle, over which the screen runtime is built.
 */
#include "support/headless_runtime.h"

namespace kv::test {

namespace {
// The bundle points into h, so h must stay at one address while it is used.
platform::Platform makePlatform(HeadlessRuntime& h) {
  platform::Platform p;
  p.terminal = &h.terminal;
  p.clock = &h.clock;
  p.sound = &h.sound;
  p.files = &platform::posixFileSystem();
  p.printer = &h.printer;
  p.getenv = [&h](const std::string& name) {
    auto it = h.env.find(name);
    return it == h.env.end() ? std::string() : it->second;
  };
  p.programPath = "/opt/kovasto/bin/kovasto";
  return p;
}
}  // namespace

HeadlessRuntime::HeadlessRuntime(bool colour)
    : terminal(clock, colour), os(makePlatform(*this)), screen(os), scope(screen) {}

std::string HeadlessRuntime::rowTrimmed(int r) const {
  std::string s = row(r);
  auto end = s.find_last_not_of(' ');
  // A row of blanks alone gives "".
  return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

}  // namespace kv::test
