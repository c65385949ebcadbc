#include "cli/cli_main.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "cli/check_files.h"
#include "cli/cli_context.h"
#include "cli/cli_options.h"
#include "cli/export_csv.h"
#include "cli/import_csv.h"
#include "cli/stored_reports.h"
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
  if (!o.dataFolder.empty() && platform::posixFileSystem().kind(o.dataFolder) != platform::FileKind::Directory) {
    std::cerr << "kovasto: the data folder " << o.dataFolder << " does not exist\n";
    return kExitCannotRun;
  }
  if (o.command == Command::Screens) {
    // The screens work in the current folder.
    if (!o.dataFolder.empty() && ::chdir(o.dataFolder.c_str()) != 0) {
      std::cerr << "kovasto: cannot change to " << o.dataFolder << ": " << std::strerror(errno) << "\n";
      return kExitCannotRun;
    }
    return shell::runProgram(o.words.size() > 0 ? o.words[0] : "", o.words.size() > 1 ? o.words[1] : "");
  }

  platform::SystemClock clock;
  CliContext cx{o.dataFolder, platform::posixFileSystem(), clock, o.waitSeconds, std::cerr};
  // What a killed command left beside the tables goes first; the check only lists it.
  // A dry run writes nothing, this included.
  if (o.command != Command::Check && !o.dryRun) (void)store::removeLeftovers(cx.files, cx.path(""));
  switch (o.command) {
    case Command::Check: return runCheck(cx, std::cout);
    case Command::Export: return runExport(cx, o.table, o.outputFile, std::cout);
    case Command::Import: {
      ImportOptions io;
      io.addCodes = o.addCodes;
      io.dryRun = o.dryRun;
      io.key = o.key;
      io.skipDuplicates = o.skipDuplicates;
      io.delimiter = o.delimiter;
      io.encoding = o.encoding;
      return runImport(cx, o.table, o.inputFile, io, std::cout);
    }
    case Command::Report: return runStoredReport(cx, o, std::cout);
    case Command::ListReports: return listStoredReports(cx, std::cout);
    default: return kExitCannotRun;
  }
}

}  // namespace kv::cli
