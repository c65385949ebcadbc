// The software and hardware lists: every record of the table in one of three orders, one row a
// record across a wide page, printed directly to the local printer in a condensed print level
// taken from the user parameters; and the menu's wrappers for them.
#pragma once

#include <string>
#include <string_view>

#include "reports/report_state.h"
#include "table/work_area.h"

namespace kv::reports {

// The printer strings of the user parameters' current record (a blank record when it was never
// filled), decoded as stored, trailing blanks included: the reset string, and as the setup string
// the highest print level narrower than 160 columns ("" when none is).
struct PrinterStrings {
  std::string reset, setup;
};
PrinterStrings printerStrings(const table::WorkArea& options);

// The software list in order "I" (system, product), "P" (product, system) or "S" (program type,
// product); the hardware list in order "I", "P" (device, system) or "D" (device type, device).
// A table that cannot be opened or put in order is named in a message and nothing is printed.
void SWRPT(std::string_view order);
void HWRPT(std::string_view order);

// The page headings. The detail rows are tables of columns in list_reports.cpp, their fields
// found once for the whole report.
void SWR_HEAD(ReportState& r);
void HWR_HEAD(ReportState& r);

// The menu's wrappers; each returns 1.
int SWPROD();
int S02();
int S03();
int H01();
int H02();
int H03();

}  // namespace kv::reports
