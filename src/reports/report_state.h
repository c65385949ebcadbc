// What the fixed reports share while one of them prints: the page state (lines counted on the
// page, the page number, the margin, the line count after which a page breaks, the two title
// lines), and the small writers that place their text.
//
// The top procedure of a report makes one ReportState and hands it to its pieces; it lives as
// long as that call, so two runtimes (two stations in one test process) never share one and no
// report sees what the one before left behind.
//
// The fixed reports print directly (print/direct_print.h): the device is the printer from the
// start to the end of the report, with no readiness test, and every line is placed by moving the printer head to the
// next row at the line's column. The count in lineCt is the report's own: headings set it to
// fixed values and some rows are not counted, so it is not the head's row.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "print/output_state.h"
#include "table/work_area.h"
#include "values/date_format.h"
#include "values/value.h"

namespace kv::reports {

struct VendorEntry {
  std::string name = " ", addr1 = " ", addr2 = " ", city = " ";
  double phone = 0;
};

struct ReportState {
  int lineCt = 0;                   // LINE_CT
  int pageCt = 0;                   // PAGE_CT
  int margin = 0;                   // MARGIN: every column is relative to it
  int maxLines = 55;                // MAX_LINES
  std::string header0 = "Kovasto";  // HEADER0
  std::string header1;              // HEADER1
  // The wide lists: the decoded reset and setup strings (YPRNRESET, YPRNSET).
  std::string reset, setup;
  // The vendor directory: one page of entries (VREPORT) and how many are filled (XROW).
  std::array<VendorEntry, 18> vendors{};
  int xrow = 0;
  // The job goes where every job starts on a fresh sheet (a print queue, a printer folder), so
  // the page ejects before the first page would only waste sheets (see pageBreak); DirectPrint
  // tells.
  bool freshSheet = false;
};

// The column at which text is centred on width columns: halves go up.
int centredColumn(int width, std::string_view text);

// Today in the date format of start-up, and the time as hh:mm:ss.
std::string todayText();
std::string timeText();
// A page number through the picture "999999", with more digits when it has more.
std::string pageNumber(int page);
// A value through a picture, dates in the date format of start-up.
std::string pictured(const values::Value& value, std::string_view picture);
// A character field at its full width (a missing field reads as "").
std::string fieldText(const values::Value& value);

// A field of a report's table, found by name once for the whole report and read from the record
// the table stands on: a report prints millions of values, and finding each by its name again
// would cost more than printing it.
class FieldRef {
 public:
  FieldRef(const table::WorkArea& area, std::string_view name)
      : area_(&area),
        index_(area.fieldIndex(name)),
        type_(index_ < 0 ? ' ' : area.fields()[std::size_t(index_)].type) {}
  // What fieldText gives for the field's value: a character field at its full width, straight
  // from the record (valid until the table moves), a memo's text, "" for any other type.
  std::string_view text() const;
  // The value; nil when the table has no such field or it cannot be read.
  values::Value value() const;

 private:
  const table::WorkArea* area_;
  int index_;
  char type_;
  mutable std::string memo_;
};

// Text on the next printer row at col (plus the margin).
void lineAt(const ReportState& r, int col, std::string_view text);
// Text on the head's row at col (plus the margin); left of the head it overprints.
void sameRowAt(const ReportState& r, int col, std::string_view text);
// The block every report page starts with: the page count moved on, the two heading lines
// centred on width columns, "Page No." with the date beside it at dateCol and the time under
// the date; LINE_CT then counts 8.
void pageTitle(ReportState& r, int width, int dateCol);

// Texts on the next printer row at their columns (the margin already added), in one write: what
// lineAt for the first and sameRowAt for the others print.
void nextRowAt(std::span<const print::PlacedText> texts);

// A page eject. Before the first page (no page heading printed yet) only a printer device gets
// it: there it moves continuous paper on to a new sheet, while a queue or a folder already starts
// the job on one. The head counts a new page either way, so the layout stays the same.
void pageBreak(const ReportState& r);

// The closing row of a report: the head to the next row at column 0, nothing written there.
void closingRow();

}  // namespace kv::reports
