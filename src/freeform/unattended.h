// Stored reports run without a terminal, for scripts and nightly jobs: the report found by its
// title, read in its table's first order with its stored subheadings and a totals mode given,
// printed where its configuration prints (or to a file given instead). The runtime the screens
// would have is made here, on a terminal nobody sees, so the run is the very one the screens
// start. It is the runtime of a station in network mode: tables are opened shared, as the screens
// open them on a network, so a report runs while other stations browse or edit its table (what
// needs a table to itself, as Reorganize/Sort does, asks for exclusive use and waits for it).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "freeform/report_run.h"

namespace kv::freeform {

struct StoredReportInfo {
  std::string title, table, pcno;
};

// How long a run waits for a file or record another station holds, and whom it tells that it
// waits (once per wait). Nobody can press a key to give up, so the wait ends by itself.
struct WaitLimit {
  int seconds = 60;
  std::function<void(std::string_view message)> tell;
};

class UnattendedRun {
 public:
  // On the data folder ("" the current one) as the program with the id appId.
  explicit UnattendedRun(const std::string& folder, const std::string& appId = "KOVA", WaitLimit wait = {});
  ~UnattendedRun();
  UnattendedRun(const UnattendedRun&) = delete;
  UnattendedRun& operator=(const UnattendedRun&) = delete;

  // This program's stored reports, in the order of their tables; nothing, with problem() set,
  // when the report tables cannot be read.
  std::vector<StoredReportInfo> list();
  // Runs the report whose title (any letter case, blanks around ignored) is title; not printed,
  // with the reason, when there is none or it cannot run (also when another station held what
  // it needs past the wait limit, or the run would have asked a question).
  RunResult run(const std::string& title, TotalsMode mode, const std::optional<std::string>& outputFile);
  // Why the last list() found nothing it could read; "" when it could.
  const std::string& problem() const { return problem_; }

  // Runs body (work of the store on this run's folder, such as the file creation) as the
  // screens would run it; the reason when it could not go on: another station held what it
  // needs past the wait limit, or it stopped at a question (a message box of a failure, whose
  // text the store keeps as its last error).
  std::optional<std::string> perform(const std::function<void()>& body);

 private:
  RunResult runOnce(const std::string& title, TotalsMode mode, const std::optional<std::string>& outputFile);

  struct Parts;
  std::unique_ptr<Parts> parts_;
  std::string problem_;
};

}  // namespace kv::freeform
