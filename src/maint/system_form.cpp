/*
 * Describes the system screen as data and derives the key that ties a system to its software and
 * hardware records. ESYSTEM opens its session on this form, and the shared form routines load,
 * draw and run the fields from it. The last two positions hold no data: they hand the session's
 * edit copies to a callback, which opens a browse limited to that system's key. ESYSTEM uses the
 * same key to notice a changed number and to limit the browses that follow a new system.
 */
#include "maint/system_form.h"

#include "maint/hardware.h"
#include "maint/software.h"
#include "screen/edit_copies.h"
#include "table/field.h"

namespace kv::maint {

namespace {

using Kind = FormField::Kind;

// A field of the system table whose field-pick marker stands apart from its value.
FormField markedAt(int markCol, FormField f) {
  // The ZIP value is at column 37 and its label covers 29 to 34, so a mark three columns before
  // the value would hit the label's last dot; 26 lies before the label.
  f.markCol = markCol;
  return f;
}

// A position that opens another screen for the system shown ("File").
FormField screenPosition(int row, std::function<void(const screen::EditCopies&)> open) {
  // No table field is named here, only the fixed text shown. The key is worked out when the
  // position is opened, so it comes from the edit copies as they are then.
  FormField f;
  f.kind = Kind::Screen;
  f.row = f.markRow = row;
  f.col = 24;
  f.markCol = 21;
  f.shows = "File";
  f.open = std::move(open);
  return f;
}

// The order of the fields sets their numbers, so one inserted before the end shifts those after
// it. Row 10 has no label because it continues the address.
Form buildSystemForm() {
  return {
      .style = 2,
      .top = 1,
      .left = 4,
      .bottom = 19,
      .right = 74,
      .lineRows = {3, 7, 15},
      .labels =
          {
              {2, 30, "System Information"},
              {4, 6, "System Id......"},
              {5, 6, "Serial Number.."},
              {6, 6, "Desc..........."},
              {8, 6, "Name..........."},
              {9, 6, "Address........"},
              {11, 6, "City..........."},
              {12, 6, "State..........        Zip..."},
              {13, 6, "Primary Phone..                    Ext...."},
              {14, 6, "Alt Phone......                    Ext...."},
              {16, 6, "Software......."},
              {18, 6, "Hardware......."},
          },
      .fields =
          {
              dataField("sys_no", 4, 24, "@!", "Enter the System Identification", "SYSNO.HLP"),
              dataField("sys_ser", 5, 24, "", "Enter the primary serial number for the complete system", "SYSSER.HLP"),
              dataField("desc", 6, 24, "", "Enter a Brief description of the system", "DESC.HLP"),
              dataField("name", 8, 24, "", "Enter the Name of the preson responsible for this system", "NAME.HLP"),
              dataField("address1", 9, 24, "", "Enter the first line for the address", "ADDR1.HLP"),
              dataField("address2", 10, 24, "", "Enter the second line for the address", "ADDR2.HLP"),
              dataField("city", 11, 24, "", "Enter the City", "CITY.HLP"),
              dataField("state", 12, 24, "@!", "Enter the State abbreviation code", "STATE.HLP"),
              markedAt(26, dataField("zip", 12, 37, "", "Enter the ZIP Code", "ZIP.HLP")),
              dataField("priphone", 13, 24, "(999) 999-9999", "Enter the Primary Phone Number", "PRIPHONE.HLP"),
              markedAt(38, dataField("priext", 13, 50, "9999", "Enter the Phone Extension number", "PRIEXT.HLP")),
              dataField("secphone", 14, 24, "(999) 999-9999", "Enter the Secondary or alternate phone Number",
                        "SECPHONE.HLP"),
              markedAt(
                  38, dataField("secext", 14, 50, "9999", "Enter the Extersion for the secondary Phone", "SECEXT.HLP")),
              screenPosition(16, [](const screen::EditCopies& edit) { SOFTWRE(systemKey(edit)); }),
              screenPosition(18, [](const screen::EditCopies& edit) { HARDWRE(systemKey(edit)); }),
          },
  };
}

}  // namespace

// One form can serve every session because its callbacks capture nothing and get the edit copies
// as an argument.
const Form& systemForm() {
  static const Form form = buildSystemForm();
  return form;
}

// A number held as "ab1  " gives "AB1  ", and a missing or non-text value gives "". As ESYSTEM
// compares keys in capitals, a change of letter case alone renames no software or hardware
// records.
std::string systemKey(const screen::EditCopies& copies) {
  const values::Value* v = copies.find("sys_no");
  return v && v->isText() ? table::upperAscii(v->text()) : std::string();
}

}  // namespace kv::maint
