/*
 * Makes a new inventory folder, rebuilds index files and runs Reorganize/Sort from the command
 * line. Each command does its work in a callback given to UnattendedRun::perform, which hands back
 * a reason when the work failed; the reason goes to cx.messages and the command returns
 * kExitCannotRun. Success is told on said unless quiet is set. runInit and runRepair call endOfRun
 * inside the callback, so closing the tables and clearing work files belongs to the run.
 */
#include "cli/maintenance.h"

#include "cli/cli_options.h"
#include "cli/export_csv.h"
#include "freeform/csv_text.h"
#include "freeform/unattended.h"
#include "platform/temp_folder.h"
#include "screen/colours.h"
#include "shell/start_up.h"
#include "store/catalogue.h"
#include "store/configuration.h"
#include "store/data_path.h"
#include "store/file_access.h"
#include "store/file_creation.h"
#include "store/reorganise.h"
#include "store/store_runtime.h"
#include "store/work_files.h"

namespace kv::cli {

namespace {

using store::kOwnerWidth;

// The callback keeps a reference to cx, so cx must outlive the run given this limit. Each message
// is flushed at once, so that it shows while the command is still waiting.
freeform::WaitLimit waitLimit(CliContext& cx) {
  return {cx.waitSeconds, [&cx](std::string_view message) { cx.messages << message << "\n" << std::flush; }};
}

std::string folderName(const CliContext& cx) { return cx.folder.empty() ? "the current folder" : cx.folder; }

// The end of a run of the screens: the station's work files, which file creation and
// Reorganize/Sort leave for it, are erased (unless another program of the station uses them).
void endOfRun() {
  store::closeAllTables();
  if (store::workTableExists(store::stationName())) (void)store::eraseWorkFiles(store::stationName());
}

}  // namespace

// One table file is enough. A folder with only a configuration file does not count here, though
// runInit refuses it.
bool holdsInventory(CliContext& cx) {
  for (const store::TableDef& t : store::catalogue())
    if (cx.files.exists(cx.path(t.name + ".dbf"))) return true;
  return false;
}

int runInit(CliContext& cx, const std::string& owner, bool quiet, std::ostream& said) {
  // The name is what the first start asks for: up to 30 characters of code page 437, not blank.
  std::string name;
  if (table::Status s = freeform::strictCp437(owner, &name); !s) {
    cx.messages << "kovasto: the owner's name cannot be stored: " << s.message() << "\n";
    return kExitCannotRun;
  }
  // Measured after the conversion, where a character is one byte: an "é" given as two bytes of
  // UTF-8 counts once towards the limit.
  if (name.size() > kOwnerWidth) {
    cx.messages << "kovasto: the owner's name has " << name.size() << " characters, at most " << kOwnerWidth
                << " fit\n";
    return kExitCannotRun;
  }
  const std::string configuration = std::string(shell::kAppId) + ".CNF";
  if (!cx.folder.empty()) {
    if (const platform::IoResult made = platform::makeFolders(cx.folder); !made) {
      cx.messages << "kovasto: cannot make the folder " << made.message << "\n";
      return kExitCannotRun;
    }
  }
  // Either file alone is enough to refuse, and this comes before the run that creates tables
  // starts.
  if (cx.files.exists(cx.path(configuration)) || cx.files.exists(cx.path("system.dbf"))) {
    cx.messages << "kovasto: " << folderName(cx) << " already holds an inventory\n";
    return kExitCannotRun;
  }
  freeform::UnattendedRun run(cx.folder, std::string(shell::kAppId), waitLimit(cx));
  // The tables first, then the configuration file: a folder whose creation failed has no
  // configuration file, so --init can run on it again (and the screens would ask for the name).
  std::optional<std::string> why = run.perform([&] {
    store::KOVAC();
    const std::string path = store::dataFile(configuration);
    const std::string record = store::configurationRecord(name, screen::ZCOLORS());
    store::writeConfiguration(cx.files, path, record);
    // The file is read back and compared, so that a write that failed or was cut short is noticed.
    // The record ends in the byte 1A, which readConfiguration leaves off, so it is put back for
    // the comparison.
    const std::optional<std::string> back = store::readConfiguration(cx.files, path);
    if (!back || *back + '\x1A' != record) store::st().lastError = "cannot write " + path;
    endOfRun();
  });
  if (why) {
    cx.messages << "kovasto: the inventory was not made: " << *why << "\n";
    return kExitCannotRun;
  }
  if (!quiet) said << "kovasto: made a new inventory in " << folderName(cx) << "\n";
  return kExitOk;
}

int runReindex(CliContext& cx, const std::string& table, bool quiet, std::ostream& said) {
  std::vector<std::string> tables;
  if (!table.empty()) {
    const store::TableDef* t = tableByName(cx, table);
    if (!t) return kExitCannotRun;
    if (!cx.files.exists(cx.path(t->name + ".dbf"))) {
      cx.messages << "kovasto: there is no table file " << cx.path(t->name + ".dbf") << "\n";
      return kExitCannotRun;
    }
    tables.push_back(t->name);
  } else {
    // Without a name, tables with no indexes or no file are passed over silently; a named table
    // with no file is an error instead.
    for (const store::TableDef& t : store::catalogue())
      if (!t.indexes.empty() && cx.files.exists(cx.path(t.name + ".dbf"))) tables.push_back(t.name);
  }
  freeform::UnattendedRun run(cx.folder, std::string(shell::kAppId), waitLimit(cx));
  for (const std::string& name : tables) {
    // The first failure ends the command: the tables before it have been rebuilt, the ones after
    // it are not tried.
    if (std::optional<std::string> why = run.perform([&] { (void)store::reindexTable(name); })) {
      cx.messages << "kovasto: the index files of " << name << " were not rebuilt: " << *why << "\n";
      return kExitCannotRun;
    }
    if (!quiet) said << "kovasto: rebuilt the index files of " << name << "\n";
  }
  return kExitOk;
}

int runRepair(CliContext& cx, bool quiet, std::ostream& said) {
  freeform::UnattendedRun run(cx.folder, std::string(shell::kAppId), waitLimit(cx));
  if (std::optional<std::string> why = run.perform([] {
        (void)store::FSORT();
        endOfRun();
      })) {
    cx.messages << "kovasto: Reorganize/Sort did not finish: " << *why << "\n";
    return kExitCannotRun;
  }
  if (!quiet) said << "kovasto: reorganized every table and rebuilt its index files\n";
  return kExitOk;
}

}  // namespace kv::cli
