// The vendor directory: every vendor in name order, eighteen to a page in two columns, printed
// directly to the local printer.
#pragma once

#include "reports/report_state.h"

namespace kv::reports {

// The menu's "Vendor/Manufacture Report": VENDIR, then the wrapper's own tables closed; 1.
int M01();
// The whole directory. A vendor table that cannot be opened or put in order is named in a
// message and nothing is printed.
void VENDIR();
// The page heading.
void VWR_HEAD(ReportState& r);
// One page of the buffer: entries 1 to 9 down the left column, 10 to 18 down the right one.
void VWR_DUMP(const ReportState& r);

}  // namespace kv::reports
