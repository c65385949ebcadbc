// The platform bundle of every headless fixture, wired in one place: the fixture's terminal,
// clock, sound and printers, the real file system, an environment read from the fixture's own
// map (a test sets a variable by writing env[name], also after the bundle is made) and a fixed
// program path.
#pragma once

#include <map>
#include <string>

#include "platform/platform.h"

namespace kv::test {

platform::Platform headlessPlatform(platform::Terminal& terminal, platform::Clock& clock, platform::Sound& sound,
                                    platform::PrintService& printer, const std::map<std::string, std::string>& env);

}  // namespace kv::test
