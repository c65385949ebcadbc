#include "cli/stored_reports.h"

#include <optional>
#include <string>

#include "freeform/unattended.h"
#include "platform/platform.h"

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

int runStoredReport(CliContext& cx, const CliOptions& o, std::ostream& out) {
  std::optional<std::string> file;
  if (!o.outputFile.empty()) file = o.outputFile;
  if (!enterDataFolder(cx, &file)) return kExitCannotRun;
  freeform::UnattendedRun run(cx.folder, "KOVA", waitLimit(cx));
  const freeform::RunResult r = run.run(o.title, static_cast<freeform::TotalsMode>(o.totals), file);
  if (!r.printed) {
    cx.messages << "kovasto: " << (r.message.empty() ? std::string("the report was not printed") : r.message) << "\n";
    return kExitProblem;
  }
  out << r.message << "\n";
  return kExitOk;
}

int listStoredReports(CliContext& cx, std::ostream& out) {
  freeform::UnattendedRun run(cx.folder, "KOVA", waitLimit(cx));
  const auto reports = run.list();
  if (!run.problem().empty()) {
    cx.messages << "kovasto: cannot read the stored reports: " << run.problem() << "\n";
    return kExitCannotRun;
  }
  for (const auto& r : reports) out << r.title << "\t" << r.table << "\t" << r.pcno << "\n";
  return kExitOk;
}

}  // namespace kv::cli
