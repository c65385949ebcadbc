/*
 * Plays the shell and its data store without a real screen or keyboard, in a folder of the test's
 * own. Screen updates and key waits pass through the watching terminal, which keeps the rows shown
 * and throws ScriptEnded when the key script is exhausted. run() catches that and answers false,
 * so a test can still look at the state the shell stopped in.
 */
#include "support/shell_fixture.h"

#include <fstream>
#include <sstream>

#include "shell/program_entry.h"
#include "shell/start_up.h"
#include "store/configuration.h"
#include "support/headless_platform.h"

namespace kv::test {

void WatchingTerminal::present(const platform::ScreenBuffer& buf) {
  inner_.present(buf);
  for (int r = 0; r < platform::kRows; ++r) rowsSeen.insert(buf.rowText(r));
  if (onPresent) onPresent(buf);
}

// Waiting time counts only while no keys are left, and is summed over those waits without a reset:
// at the limit of 60000, sixty waits of 1000 ms pass and the next one throws. A negative timeout
// throws at once.
bool WatchingTerminal::waitForKey(int timeoutMs) {
  if (inner_.keysLeft() == 0) {
    if (timeoutMs < 0 || idleMs_ + timeoutMs > idleLimitMs) throw platform::ScriptEnded();
    idleMs_ += timeoutMs;
  }
  return inner_.waitForKey(timeoutMs);
}

bool WatchingTerminal::saw(std::string_view text) const {
  for (const std::string& row : rowsSeen)
    if (row.find(text) != std::string::npos) return true;
  return false;
}

// Members are built in declaration order, so sound, env and printer exist when os receives them,
// although this list leaves them out.
StationFixture::StationFixture(bool colour)
    : keys(clock, colour),
      terminal(keys),
      os(headlessPlatform(terminal, clock, sound, printer, env)),
      screen(os),
      scope(screen),
      store(*os.files, &clock),
      storeScope(store),
      browseScope(browse) {}

bool ShellFixture::run(std::string_view word1, std::string_view word2) {
  try {
    shell::KOVA(word1, word2);
    return true;
  } catch (const platform::ScriptEnded&) {
    return false;
  }
}

void StationFixture::writeConfig(std::string_view bytes) { writeFile("KOVA.CNF", bytes); }

void StationFixture::writeConfigFor(std::string_view owner) {
  writeConfig(store::configurationRecord(owner, "3;0>1<Y"));
}

void StationFixture::writeFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(folder.path() / name, std::ios::binary);
  out << bytes;
}

std::string StationFixture::readFile(const std::string& name) const {
  std::ifstream in(folder.path() / name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool StationFixture::exists(const std::string& name) const { return std::filesystem::exists(folder.path() / name); }

}  // namespace kv::test
