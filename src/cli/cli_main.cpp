#include "cli/cli_main.h"

#include <iostream>

#include "cli/check_files.h"
#include "cli/cli_context.h"
#include "cli/cli_options.h"
#include "cli/export_csv.h"
#include "cli/import_csv.h"
#include "cli/stored_reports.h"
#include "platform/platform.h"
#include "shell/program_entry.h"
#include "shell/start_up.h"
#include "store/leftovers.h"

namespace kv::cli {

int runCommandLine(int argc, char** argv) {
  CliOptions o;
  std::string error;
  if (!parseOptions(argc, argv, &o, &error)) {
    std::cerr << "kovasto: " << error << "\nTry 'kovasto --help' for the options.\n";
    return kExitCannotRun;
  }
  switch (o.command) {
    case Command::Help: std::cout << usageText(); return kExitOk;
    case Command::Version: std::cout << "kovasto " << shell::kVersion << "\n"; return kExitOk;
    default: break;
  }
  platform::SystemPlatform system(o.dataFolder);
  if (!o.dataFolder.empty() && system.os.files->kind(o.dataFolder) != platform::FileKind::Directory) {
    std::cerr << "kovasto: the data folder " << o.dataFolder << " does not exist\n";
    return kExitCannotRun;
  }
  if (o.command == Command::Screens) {
    // The screens work in the current folder.
    if (platform::IoResult r; !o.dataFolder.empty() && !(r = platform::changeDirectory(o.dataFolder))) {
      std::cerr << "kovasto: " << r.message << "\n";
      return kExitCannotRun;
    }
    return shell::runProgram(o.words.size() > 0 ? o.words[0] : "", o.words.size() > 1 ? o.words[1] : "");
  }

  CliContext cx{o.dataFolder, *system.os.files, *system.os.clock, o.waitSeconds, std::cerr};
  // What a killed command left beside the tables goes first; the check only lists it.
  if (o.command != Command::Check) (void)store::removeLeftovers(cx.files, cx.path(""));
  switch (o.command) {
    case Command::Check: return runCheck(cx, std::cout);
    case Command::Export: return runExport(cx, o.table, o.outputFile, std::cout);
    case Command::Import: return runImport(cx, o.table, o.inputFile, o.addCodes, std::cout);
    case Command::Report: return runStoredReport(cx, o, std::cout);
    case Command::ListReports: return listStoredReports(cx, std::cout);
    default: return kExitCannotRun;
  }
}

}  // namespace kv::cli
