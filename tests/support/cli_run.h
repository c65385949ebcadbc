// Running the built kovasto binary as a script would, and the small fixtures the command-line
// tests share: a data folder made by the program's own file creation, files read back whole.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/data_fixture.h"
#include "support/file_bytes.h"

namespace kv::test {

struct RunResult {
  int status = -1;  // the exit status; -1 when the program did not exit normally
  std::string out, err;
};

// Runs kovasto with args (standard input from /dev/null) and waits for it.
RunResult runKovasto(const std::vector<std::string>& args);
// The same with input on standard input through a pipe (never a file the program could read
// twice by itself), when given; tmpdir, when given, is the program's TMPDIR.
RunResult runKovastoWithInput(const std::vector<std::string>& args, const std::optional<std::string>& input,
                              const char* tmpdir = nullptr);

// Every file of a folder with its bytes, to show that a command changed nothing.
std::map<std::string, std::string> folderBytes(const std::string& folder);

// The data folder of a fixture, as --data takes it.
inline std::string folderOf(DataFixture& f) { return f.sh.folder.path().string(); }

}  // namespace kv::test
