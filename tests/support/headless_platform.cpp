/*
 * Fills a platform bundle with pointers to objects the caller owns, so they must outlive it.
 */
#include "support/headless_platform.h"

namespace kv::test {

platform::Platform headlessPlatform(platform::Terminal& terminal, platform::Clock& clock, platform::Sound& sound,
                                    platform::PrintService& printer, const std::map<std::string, std::string>& env) {
  platform::Platform p;
  p.terminal = &terminal;
  p.clock = &clock;
  p.sound = &sound;
  p.files = &platform::posixFileSystem();
  p.printer = &printer;
  // Holds the map by reference; a variable not in it reads as "", like one set empty.
  p.getenv = [&env](const std::string& name) {
    auto it = env.find(name);
    return it == env.end() ? std::string() : it->second;
  };
  p.programPath = "/opt/kovasto/bin/kovasto";
  return p;
}

}  // namespace kv::test
