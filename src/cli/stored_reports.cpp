#include "cli/stored_reports.h"

#include <optional>
#include <string>

#include "cli/json_output.h"
#include "freeform/csv_text.h"
#include "freeform/unattended.h"
#include "platform/cp437.h"
#include "platform/platform.h"
#include "platform/temp_folder.h"

namespace kv::cli {

namespace {

freeform::WaitLimit waitLimit(CliContext& cx) {
  return {cx.waitSeconds, [&cx](std::string_view message) { cx.messages << message << "\n" << std::flush; }};
}

// A report runs in its data folder, as from the screens, so that a configuration's output file
// without a folder lands there; a file given on the command line stays where the user meant it.
bool enterDataFolder(CliContext& cx, std::optional<std::string>* outputFile) {
  if (cx.folder.empty()) return true;
  if (*outputFile) *outputFile = platform::absolutePath(**outputFile);
  if (platform::IoResult r = platform::changeDirectory(cx.folder); !r) {
    cx.messages << "kovasto: " << r.message << "\n";
    return false;
  }
  cx.folder.clear();
  return true;
}

}  // namespace

int runStoredReport(CliContext& cx, const CliOptions& o, std::ostream& data, std::ostream& said) {
  std::optional<std::string> file;
  const bool toData = o.outputFile == "-";
  std::optional<platform::TempFolder> scratch;
  if (toData) {
    scratch.emplace("kovasto-report");
    if (scratch->path().empty()) {
      cx.messages << "kovasto: cannot make a temporary folder for the report: " << scratch->problem() << "\n";
      return kExitCannotRun;
    }
    file = scratch->path() + "/report.txt";
  } else if (!o.outputFile.empty()) {
    file = o.outputFile;
  }
  if (!enterDataFolder(cx, &file)) return kExitCannotRun;
  freeform::UnattendedRun run(cx.folder, "KOVA", waitLimit(cx));
  // The command line is UTF-8, the stored titles code page 437.
  std::string title;
  if (!freeform::strictCp437(o.title, &title)) title = o.title;
  const freeform::RunResult r = run.run(title, static_cast<freeform::TotalsMode>(o.totals), file);
  if (!r.printed) {
    cx.messages << "kovasto: " << (r.message.empty() ? std::string("the report was not printed") : r.message) << "\n";
    return kExitCannotRun;
  }
  if (toData) {
    std::string text;
    const platform::IoResult read = platform::readWholeFile(cx.files, *file, &text);
    data << text;
    data.flush();
    if (!read || !data) {
      cx.messages << "kovasto: cannot write the report to standard output\n";
      return kExitCannotRun;
    }
    return kExitOk;
  }
  if (!o.quiet) said << r.message << "\n";
  return kExitOk;
}

int listStoredReports(CliContext& cx, std::ostream& out, Format format) {
  freeform::UnattendedRun run(cx.folder, "KOVA", waitLimit(cx));
  const auto reports = run.list();
  if (!run.problem().empty()) {
    cx.messages << "kovasto: cannot read the stored reports: " << run.problem() << "\n";
    return kExitCannotRun;
  }
  // The stored texts are code page 437; a script reads UTF-8 (and gives a title back in UTF-8).
  const auto utf8 = [](const std::string& cp437) { return platform::cp437ToUtf8(cp437); };
  if (format == Format::Json) {
    std::string lines;
    for (const auto& r : reports)
      appendJsonLine(lines, {{"title", utf8(r.title)}, {"table", utf8(r.table)}, {"configuration", utf8(r.pcno)}});
    out << lines;
    return kExitOk;
  }
  for (const auto& r : reports) out << utf8(r.title) << "\t" << utf8(r.table) << "\t" << utf8(r.pcno) << "\n";
  return kExitOk;
}

}  // namespace kv::cli
