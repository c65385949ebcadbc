// Stored reports run without a terminal, for scripts and nightly jobs: the report found by its
// title, read in its table's first order with its stored subheadings and a totals mode given,
// printed where its configuration prints (or to a file given instead). The runtime the screens
// would have is made here, on a terminal nobody sees, so the run is the very one the screens
// start.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "freeform/report_run.h"

namespace kv::freeform {

struct StoredReportInfo {
  std::string title, table, pcno;
};

class UnattendedRun {
 public:
  // On the data folder ("" the current one) as the program with the id appId.
  explicit UnattendedRun(const std::string& folder, const std::string& appId = "KOVA");
  ~UnattendedRun();
  UnattendedRun(const UnattendedRun&) = delete;
  UnattendedRun& operator=(const UnattendedRun&) = delete;

  // This program's stored reports, in the order of their tables.
  std::vector<StoredReportInfo> list();
  // Runs the report whose title (any letter case, blanks around ignored) is title; not printed,
  // with the reason, when there is none or it cannot run.
  RunResult run(const std::string& title, TotalsMode mode, const std::optional<std::string>& outputFile);

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace kv::freeform
