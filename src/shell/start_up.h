// Start-up: the routine ZUSER that decides colour or monochrome, reads or creates the
// configuration file, and names this workstation; plus the small facts about the run that it
// relies on (the workstation number, the program's own path).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "values/value.h"

namespace kv::shell {

// The version the start-up routine was built for.
inline constexpr std::string_view kVersion = "1.10b";
inline constexpr std::string_view kAppId = "KOVA";

// The command-line word tests.
bool isUpgradeWord(std::string_view word);     // "U" in either case, nothing else
bool isMonochromeWord(std::string_view word);  // begins with "M" or "m"

// The station name and network mode decided from the workstation number and the user-name
// variables. The name becomes part of file names that are created and erased, so characters
// other than letters, digits, "_" and "-" are replaced by "_"; a name with nothing left falls
// back to "STAT0".
struct StationChoice {
  std::string name;
  bool network = false;
};
StationChoice chooseStation(int station, std::string_view userName, std::string_view user);

// ZUSER: returns the station name. A version other than kVersion shows the mismatch message and
// ends the program (throws ProgramEnd). A data path that is not text counts as "".
std::string ZUSER(std::string_view appId, const values::Value& dataPath, std::string_view version);

// The workstation number (0: no network workstation) and the program's full path.
int STATION();
std::string ZFT_ORIGIN();

}  // namespace kv::shell
