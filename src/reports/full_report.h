// The full detail report: for every system in system-number order a page with the system's own
// data, the software installed on it and its hardware, printed directly to the local printer.
#pragma once

#include "reports/report_state.h"
#include "table/work_area.h"

namespace kv::reports {

// The menu's "Full report": FRPT; always 1.
int FULLRPT();
// The whole report. A table that cannot be opened or put in order is named in a message and
// nothing is printed.
void FRPT();
// One system: its page, its block, its software list and its hardware list.
void FRP_LOOP(ReportState& r, table::WorkArea& system, table::WorkArea& softwre, table::WorkArea& hardwre);
// The page heading: titles, page number, date and time, a row of equals signs.
void FRP_HEAD(ReportState& r);
// The headings of the software and hardware lists.
void SW_HEAD(ReportState& r);
void HW_HEAD(ReportState& r);

}  // namespace kv::reports
