// Turns the command line into the call of the entry procedure; options ("--check", "--export" ...)
// go to the command-line companions, which start the screens themselves when no command is named.
#include "cli/cli_main.h"
#include "cli/cli_options.h"
#include "shell/kova.h"

int main(int argc, char** argv) {
  if (kv::cli::hasOptions(argc, argv)) return kv::cli::runCommandLine(argc, argv);
  return kv::shell::runProgram(argc > 1 ? argv[1] : "", argc > 2 ? argv[2] : "");
}
