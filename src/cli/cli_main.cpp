#include "cli/cli_main.h"

#include <iostream>

#include "cli/backup.h"
#include "cli/check_files.h"
#include "cli/cli_context.h"
#include "cli/cli_options.h"
#include "cli/describe.h"
#include "cli/discover_command.h"
#include "cli/export_csv.h"
#include "cli/import_csv.h"
#include "cli/maintenance.h"
#include "cli/stored_reports.h"
#include "platform/platform.h"
#include "shell/program_entry.h"
#include "shell/start_up.h"
#include "store/leftovers.h"

namespace kv::cli {

namespace {

// A stream that takes everything and keeps nothing.
std::ostream& quietStream() {
  static std::ostream none(nullptr);
  return none;
}

}  // namespace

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
  // --init makes its folder; every other command needs one that is there.
  if (o.command != Command::Init && !o.dataFolder.empty() &&
      system.os.files->kind(o.dataFolder) != platform::FileKind::Directory) {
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
  if (o.command == Command::Init) return runInit(cx, o.owner.value_or(""), o.quiet, std::cerr);
  // A folder without any table of the inventory is the wrong folder, whichever command meets it
  // (--discover --output writes a scan and reads no inventory).
  const bool writesScanOnly = o.command == Command::Discover && o.sawOutput;
  if (!writesScanOnly && !holdsInventory(cx)) {
    std::cerr << "kovasto: no inventory in " << (o.dataFolder.empty() ? "the current folder" : o.dataFolder) << "\n";
    return kExitCannotRun;
  }
  // What a killed command left beside the tables goes first; the check only lists it (and
  // --discover --output touches no inventory).
  // A dry run writes nothing, this included.
  if (o.command != Command::Check && !writesScanOnly && !o.dryRun) (void)store::removeLeftovers(cx.files, cx.path(""));
  // Success lines are messages (standard error); --quiet leaves them out.
  std::ostream& said = o.quiet ? quietStream() : std::cerr;
  switch (o.command) {
    case Command::Check: return runCheck(cx, std::cout, o.format, o.quiet);
    case Command::Export: return runExport(cx, o.table, o.outputFile, std::cout, {o.format, o.bom});
    case Command::Import: {
      ImportOptions io;
      io.addCodes = o.addCodes;
      io.dryRun = o.dryRun;
      io.key = o.key;
      io.skipDuplicates = o.skipDuplicates;
      io.delimiter = o.delimiter;
      io.encoding = o.encoding;
      return runImport(cx, o.table, o.inputFile, io, said);
    }
    case Command::Report: return runStoredReport(cx, o, std::cout, said);
    case Command::ListReports: return listStoredReports(cx, std::cout, o.format);
    case Command::Describe: return runDescribe(cx, o.table, o.format, std::cout);
    case Command::Reindex: return runReindex(cx, o.table, o.quiet, said);
    case Command::Repair: return runRepair(cx, o.quiet, said);
    case Command::Backup: return runBackup(cx, o.backupFolder, o.quiet, said);
    case Command::Discover:
    case Command::ImportScan: {
      const DiscoverRequest r{o.outputFile, o.sawOutput,   o.scanFiles, o.systemId, o.owner,
                              o.location,   o.allPackages, o.prune,     o.dryRun};
      return o.command == Command::Discover ? runDiscover(cx, r, std::cout) : runImportScan(cx, r, std::cin, std::cout);
    }
    default: return kExitCannotRun;
  }
}

}  // namespace kv::cli
