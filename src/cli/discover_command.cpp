/*
 * Scans this host, or reads scans from JSON, and either writes the scan out as JSON or records it
 * in the inventory tables. Both commands meet in recordScans, which opens the five tables once,
 * records one scan after another and prints a summary for those that go through. Problems go to
 * cx.messages and results to the output stream, so that JSON on standard output stays free of
 * other text. The exit status is carried along: a bad input file or a refused scan marks the run
 * but lets it go on, while a failure to open or record ends it.
 */
#include "cli/discover_command.h"

#include <cstdio>
#include <iterator>

#include "cli/cli_options.h"
#include "discover/host_probe.h"
#include "discover/record_scan.h"
#include "discover/scan_host.h"
#include "discover/scan_json.h"
#include "platform/host_files.h"
#include "shell/start_up.h"
#include "store/catalogue.h"
#include "table/engine.h"

namespace kv::cli {

using table::Status;

namespace {

// Opens a table of the data folder shared, with every index file of the catalogue, waiting for
// other stations as the screens do.
Status openTable(CliContext& cx, table::Engine& engine, const std::string& name, bool writing, table::WorkArea** out) {
  // The name must be one the catalogue knows, since the result of findTable below is used without
  // a test; openInventory passes fixed names.
  const std::string path = cx.path(name);
  table::OpenOptions o;
  o.shared = true;
  o.readOnly = !writing;
  const std::string wait = "Waiting for use of file " + path + ".dbf. Please wait...";
  // Opening and attaching the indexes are retried separately, so a busy index file does not make
  // the table open again.
  if (Status s = retryWhileBusy(cx, wait, [&] { return engine.open(path, o, out); }); !s) return s;
  if (writing)
    if (Status s = (*out)->checkAppend(); !s) return s;
  std::vector<table::IndexSpec> indexes;
  for (const auto& d : store::findTable(name)->indexes) indexes.push_back({d.file, d.expression});
  return retryWhileBusy(cx, wait, [&] { return (*out)->setIndexes(indexes); });
}

// The first table that fails ends the opening and leaves the areas after it unset, so inv may be
// used only after success. It keeps pointers to the engine and to cx, and both must outlive it.
Status openInventory(CliContext& cx, table::Engine& engine, bool writing, discover::Inventory* inv) {
  inv->engine = &engine;
  const std::pair<const char*, table::WorkArea**> tables[] = {{"types", &inv->programTypes},
                                                              {"htype", &inv->deviceTypes},
                                                              {"system", &inv->system},
                                                              {"hardwre", &inv->hardware},
                                                              {"softwre", &inv->software}};
  for (const auto& [name, area] : tables)
    if (Status s = openTable(cx, engine, name, writing, area); !s) return s;
  // Lets the recording code wait for other stations by the same rule as the opening, without
  // knowing CliContext.
  inv->retry = [&cx](const std::function<Status()>& attempt) {
    return retryWhileBusy(cx, "Waiting for another station's change. Please wait...", attempt);
  };
  return Status::success();
}

// Zero-padded, as in 2024-03-05. The buffer holds three ints of any value: 11 characters each, two
// dashes and the final zero make 36.
std::string isoToday(const platform::Clock& clock) {
  const platform::LocalDate d = clock.today();
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
  return text;
}

// Joins text(item) with ", " between the items; an empty list gives an empty string.
template <class List, class Text>
std::string listed(const List& list, Text text) {
  std::string out;
  for (const auto& item : list) out += (out.empty() ? "" : ", ") + text(item);
  return out;
}

void printSummary(const discover::Scan& scan, const discover::RecordSummary& s, bool dryRun, std::ostream& out) {
  // A summary without a system, as a refused scan may leave it, is shown under the host name from
  // the scan.
  const std::string host = s.system.empty() ? scan.host.name : s.system;
  if (!s.refused.empty()) {
    out << host << ": not recorded: " << s.refused << "\n";
  } else {
    out << (dryRun ? "dry run, nothing written: " : "") << host << ": " << s.added << " added, " << s.updated
        << " updated, " << s.unchanged << " unchanged, " << s.missing << " missing"
        << (s.newSystem ? " (new system)" : "") << "\n";
  }
  out << "  sources used: " << listed(scan.sourcesUsed, [](const std::string& x) { return x; }) << "\n";
  if (!scan.sourcesSkipped.empty())
    out << "  sources skipped: " << listed(scan.sourcesSkipped, [](const discover::SkippedSource& x) {
      return x.source + " (" + x.reason + ")";
    }) << "\n";
  if (!s.addedCodes.empty())
    out << "  codes added: " << listed(s.addedCodes, [](const std::string& x) { return x; }) << "\n";
  for (const std::string& n : s.notes) out << "  note: " << n << "\n";
  for (const std::string& m : s.missingItems) out << "  missing: " << m << "\n";
  for (const std::string& d : s.deletedItems) out << "  " << (dryRun ? "to delete" : "deleted") << ": " << d << "\n";
}

// Whether the folder holds an inventory (the file creation of the screens makes one); says so when
// not.
bool haveInventory(CliContext& cx) {
  // Only a regular file counts: a folder or device named system.dbf is reported as no inventory.
  if (cx.files.kind(cx.path("system.dbf")) == platform::FileKind::Regular) return true;
  cx.messages << "kovasto: no inventory in " << (cx.folder.empty() ? "the current folder" : cx.folder)
              << " (system.dbf is missing); start kovasto there once to create it\n";
  return false;
}

// Records the scans one transaction each; the exit status.
int recordScans(CliContext& cx, const std::vector<discover::Scan>& scans, const DiscoverRequest& r, int status,
                std::ostream& out) {
  // The status passed in is kept unless a scan is refused or a failure returns at once: with one
  // unreadable file among three, the other two are recorded and the result is still kExitProblem.
  if (!haveInventory(cx)) return kExitCannotRun;
  table::Engine engine(cx.files, &cx.clock);
  discover::Inventory inv;
  // A dry run opens the tables read-only and skips the append check, so it needs no right to
  // write.
  if (Status s = openInventory(cx, engine, !r.dryRun, &inv); !s) {
    cx.messages << "kovasto: " << s.message() << "\nkovasto: nothing was recorded\n";
    return kExitCannotRun;
  }
  discover::RecordOptions options;
  options.system = r.system;
  options.owner = r.owner;
  options.location = r.location;
  options.prune = r.prune;
  options.dryRun = r.dryRun;
  const std::string today = isoToday(cx.clock);
  // A refused scan does not stop the ones after it, but a failed Status does: the later scans are
  // then not tried, and the summaries of the earlier ones are already printed.
  for (const discover::Scan& scan : scans) {
    discover::RecordSummary summary;
    if (Status s = discover::recordScan(inv, scan, options, today, &summary); !s) {
      cx.messages << "kovasto: the scan of " << scan.host.name << " could not be recorded: " << s.message() << "\n";
      // The flag tells two failures apart: before the scan was in, when nothing of it remains, and
      // after it, when only the follow-up work is unfinished. Both return kExitCannotRun, so the
      // message alone tells a user whether to record it again.
      if (!summary.recorded) {
        cx.messages << "kovasto: the inventory is as it was before it\n";
        return kExitCannotRun;
      }
      cx.messages << "kovasto: it is in, but not everything around it is finished; the program finishes it on its "
                     "next open of the tables\n";
      return kExitCannotRun;
    }
    printSummary(scan, summary, r.dryRun, out);
    if (!summary.refused.empty()) status = kExitProblem;
  }
  return status;
}

// Writes the text to path: a plain file beside and renamed into place (whole or as it was), a
// device or FIFO straight into it.
Status writeFile(CliContext& cx, const std::string& path, const std::string& text) {
  // Everything but FileKind::Other takes the route through path + ".new": a device or FIFO cannot
  // be replaced by a rename without losing what it is.
  const bool plain = cx.files.kind(path) != platform::FileKind::Other;
  const std::string target = plain ? path + ".new" : path;
  std::unique_ptr<platform::File> f;
  if (platform::IoResult io =
          cx.files.open(target, plain ? platform::OpenMode::Create : platform::OpenMode::ReadWrite, &f);
      !io)
    return Status::ioError(io.message);
  platform::IoResult io = f->write(0, text);
  // The bytes must reach the disk before the rename; otherwise a crash could leave the final name
  // on a file with incomplete contents.
  if (io && plain) io = f->sync();
  // Closed before the rename or removal below, as some platforms refuse either on an open file.
  f.reset();
  if (io && plain) {
    (void)cx.files.keepIdentity(path, target);
    io = cx.files.rename(target, path);
  }
  if (!io) {
    // Only the file beside is removed. For a device the target is the path itself, which must
    // stay.
    if (plain) (void)cx.files.remove(target);
    return Status::ioError(io.message);
  }
  return Status::success();
}

bool readWhole(std::istream& in, std::string* text) {
  text->assign(std::istreambuf_iterator<char>(in), {});
  return !in.bad();
}

}  // namespace

int runDiscover(CliContext& cx, const DiscoverRequest& r, std::ostream& out) {
  // Asked before the scan, so that a wrong folder is told at once and not after the host has been
  // searched. Writing to a file needs no inventory.
  if (!r.toFile && !haveInventory(cx)) return kExitCannotRun;
  discover::ScanOptions options;
  options.allPackages = r.allPackages;
  const discover::Scan scan =
      discover::scanHost(discover::thisHost(), options, cx.clock.nowMs(), "kovasto " + std::string(shell::kVersion));
  if (!r.toFile) return recordScans(cx, {scan}, r, kExitOk, out);
  const std::string json = discover::scanToJson(scan);
  if (r.outputFile == "-") {
    out << json;
    // Flushed before the test, since a full disk or closed pipe may show only when the buffer is
    // written.
    out.flush();
    if (!out) {
      cx.messages << "kovasto: cannot write the scan to standard output\n";
      return kExitCannotRun;
    }
  } else if (Status s = writeFile(cx, r.outputFile, json); !s) {
    cx.messages << "kovasto: cannot write the scan to " << r.outputFile << ": " << s.message() << "\n";
    return kExitCannotRun;
  }
  // Goes to the messages even on success, because out may be carrying the JSON.
  cx.messages << "kovasto: scanned " << scan.host.name << ": " << scan.packages.size() << " packages, "
              << scan.devices.size()
              << " devices; sources used: " << listed(scan.sourcesUsed, [](const std::string& x) { return x; }) << "\n";
  return kExitOk;
}

int runImportScan(CliContext& cx, const DiscoverRequest& r, std::istream& in, std::ostream& out) {
  // The files named, a folder standing for its *.json files.
  std::vector<std::string> files;
  for (const std::string& name : r.scanFiles) {
    // "-" is standard input even if a folder of that name exists.
    if (name != "-" && cx.files.kind(name) == platform::FileKind::Directory) {
      std::vector<std::string> inFolder;
      if (!platform::filesEndingWith(name, ".json", &inFolder)) {
        cx.messages << "kovasto: cannot read the folder " << name << "\n";
        // An unreadable folder ends the command before anything is recorded, unlike an unreadable
        // file, which is skipped below.
        return kExitCannotRun;
      }
      // An empty folder is mentioned but is no error: alone on the command line it still ends with
      // kExitOk.
      if (inFolder.empty()) cx.messages << "kovasto: " << name << " holds no .json files\n";
      for (const std::string& f : inFolder) files.push_back(name + "/" + f);
    } else {
      files.push_back(name);
    }
  }
  int status = kExitOk;
  // Every file is read and parsed before the first scan is recorded, so the tables are not held
  // open while waiting for standard input.
  std::vector<discover::Scan> scans;
  for (const std::string& file : files) {
    std::string text, error;
    bool read = false;
    if (file == "-") {
      read = readWhole(in, &text);
    } else {
      read = platform::readWholeFile(cx.files, file, &text).ok;
    }
    if (!read) {
      cx.messages << "kovasto: cannot read " << (file == "-" ? "standard input" : file) << "\n";
      status = kExitProblem;
      continue;
    }
    discover::Scan scan;
    if (!discover::scanFromJson(text, &scan, &error)) {
      cx.messages << (file == "-" ? "standard input" : file) << ": " << error << "; not recorded\n";
      status = kExitProblem;
      continue;
    }
    scans.push_back(std::move(scan));
  }
  // With no scan left the inventory is not opened at all, and the status tells whether files
  // failed or there were none.
  if (scans.empty()) return status == kExitOk ? kExitOk : status;
  return recordScans(cx, scans, r, status, out);
}

}  // namespace kv::cli
