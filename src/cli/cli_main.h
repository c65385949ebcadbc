// The command line's entry: parses the options and runs the command, or starts the screens (in
// the --data folder when one is given) with the command-line words.
#pragma once

namespace kv::cli {

// Returns the process exit status.
int runCommandLine(int argc, char** argv);

}  // namespace kv::cli
