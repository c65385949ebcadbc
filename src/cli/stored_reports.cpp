#include "cli/stored_reports.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>

#include "cli/json_output.h"
#include "freeform/unattended.h"
#include "platform/cp437.h"
#include "table/csv_text.h"

namespace kv::cli {

namespace {

freeform::WaitLimit waitLimit(CliContext& cx) {
  return {cx.waitSeconds, [&cx](std::string_view message) { cx.messages << message << "\n" << std::flush; }};
}

// A report runs in its data folder, as from the screens, so that a configuration's output file
// without a folder lands there; a file given on the command line stays where the user meant it.
bool enterDataFolder(CliContext& cx, std::optional<std::string>* outputFile) {
  if (cx.folder.empty()) return true;
  if (*outputFile) *outputFile = std::filesystem::absolute(**outputFile).string();
  if (::chdir(cx.folder.c_str()) != 0) {
    cx.messages << "kovasto: cannot change to " << cx.folder << ": " << std::strerror(errno) << "\n";
    return false;
  }
  cx.folder.clear();
  return true;
}

// A folder only this run uses, removed with what is in it at the end.
struct PrivateFolder {
  PrivateFolder() {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) {
      problem = ec.message();
      return;
    }
    std::random_device random;
    for (int attempt = 0; attempt < 100 && path.empty(); ++attempt) {
      const std::filesystem::path p = base / ("kovasto-report-" + std::to_string(random()));
      if (std::filesystem::create_directory(p, ec)) {
        std::filesystem::permissions(p, std::filesystem::perms::owner_all, ec);
        path = p.string();
      }
    }
    if (path.empty()) problem = ec ? ec.message() : "no free name";
  }
  ~PrivateFolder() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  std::string path, problem;
};

}  // namespace

int runStoredReport(CliContext& cx, const CliOptions& o, std::ostream& data, std::ostream& said) {
  std::optional<std::string> file;
  const bool toData = o.outputFile == "-";
  std::optional<PrivateFolder> scratch;
  if (toData) {
    scratch.emplace();
    if (scratch->path.empty()) {
      cx.messages << "kovasto: cannot make a temporary folder for the report: " << scratch->problem << "\n";
      return kExitCannotRun;
    }
    file = scratch->path + "/report.txt";
  } else if (!o.outputFile.empty()) {
    file = o.outputFile;
  }
  if (!enterDataFolder(cx, &file)) return kExitCannotRun;
  freeform::UnattendedRun run(cx.folder, "KOVA", waitLimit(cx));
  // The command line is UTF-8, the stored titles code page 437.
  std::string title;
  if (!table::strictCp437(o.title, &title)) title = o.title;
  const freeform::RunResult r = run.run(title, static_cast<freeform::TotalsMode>(o.totals), file);
  if (!r.printed) {
    cx.messages << "kovasto: " << (r.message.empty() ? std::string("the report was not printed") : r.message) << "\n";
    return kExitCannotRun;
  }
  if (toData) {
    std::ifstream in(*file, std::ios::binary);
    data << in.rdbuf();
    data.flush();
    if (!in || !data) {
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
