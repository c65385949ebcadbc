// The search definitions of every browsed table: the columns (heading and value) and the search
// keys (prompt and picture). The columns are written as rows of a small table, one builder per
// kind of column, so that a heading, its width and its field stand together on one line.
#include "browse/search_defs.h"
#include "values/picture.h"

#include <string>
#include <utility>

#include "screen/draw.h"
#include "screen/runtime.h"
#include "table/field.h"

namespace kv::browse {

namespace {

using table::WorkArea;
using values::Value;

// How a column turns its field into text of exactly its width.
enum class Kind {
  Text,     // blanks added on the right, or cut (the first w characters)
  Number,   // through a picture, right-aligned
  Date,     // "@D" in the date format in force, blanks added on the right
  Logical,  // T or F, blanks added on the right
};

// One line of the tables below. The width counts twice: it is the exact length of the column's
// value and, through the centred heading, the size layColumns uses to decide how many further
// columns fit. The heading and field pointers are held without copying, which works because the
// rows pass string literals.
struct ColumnRow {
  const char* heading;
  int width;
  Kind kind;
  const char* field;
  // Has a default so that text, date and logical rows can stop after the field name.
  std::string picture = {};  // Number only
};

// A picture with one digit position per screen column, so nines(6) gives "999999" and fills a
// column of width 6.
std::string nines(int count) { return std::string(static_cast<std::size_t>(count), '9'); }

// Text that is too long loses its left end, unlike text columns, which lose their right end:
// "12345" in width 3 becomes "345", while "42" in width 5 gets three blanks in front.
std::string fitRight(std::string text, std::size_t width) {
  if (text.size() >= width) return text.substr(text.size() - width);
  return std::string(width - text.size(), ' ') + text;
}

// Turns a field value into cell text according to the row's kind. A nil number, date or logical
// becomes an all-blank cell of full width, so the separators of a record row stay aligned.
std::string columnText(const Value& v, const ColumnRow& row) {
  const auto width = static_cast<std::size_t>(row.width);
  switch (row.kind) {
    case Kind::Text: return screen::padRight(v.text(), width);
    case Kind::Number:
      return fitRight(v.isNil() ? std::string() : values::formatValue(v, row.picture, screen::dateSettings()), width);
    case Kind::Date:
      return screen::padRight(v.isNil() ? std::string() : values::formatValue(v, "@D", screen::dateSettings()), width);
    case Kind::Logical: return screen::padRight(v.isNil() ? "" : (v.logical() ? "T" : "F"), width);
  }
  // Reached only by a kind outside the four cases, since each of them returns; it still gives a
  // cell of the right width.
  return std::string(width, ' ');
}

// Builds a column whose value function reads the field anew from the area at each call, so one
// definition serves whichever record the area stands on.
Column makeColumn(ColumnRow row) {
  Column c;
  c.heading = screen::centred(row.heading, static_cast<std::size_t>(row.width));
  // The closure takes the row over, because the parameter ends with this call while the column
  // lives on in the definition.
  c.value = [row = std::move(row)](const WorkArea& area) { return columnText(area.value(row.field), row); };
  return c;
}

// SARRAYS upper-cases the alias it is given and compares it exactly, so an entry spelled in small
// letters here would not be found.
struct Named {
  const char* alias;  // in capitals
  SearchDefinition definition;
};

// Keeps keys and columns in the order written. That order carries meaning: the browse state
// numbers both from 1, so moving a key or column changes which number reaches it.
Named define(const char* alias, std::vector<SearchKey> keys, std::vector<ColumnRow> columns) {
  Named n{alias, {}};
  n.definition.keys = std::move(keys);
  for (ColumnRow& row : columns) n.definition.columns.push_back(makeColumn(std::move(row)));
  return n;
}

// Short names for the kinds, so that each column row fits on one line.
constexpr Kind T = Kind::Text, N = Kind::Number, D = Kind::Date, L = Kind::Logical;
// Fourteen characters long: it fills the 14-wide primary phone column exactly and leaves one blank
// before the number in the 15-wide secondary one.
const char* const kPhone = "(999) 999-9999";
const char* const kPrice = "#####.##";

// In the order the aliases are compared.
std::vector<Named> buildDefinitions() {
  std::vector<Named> all;
  // The three search keys stand in the same order as the "Select Key" items for SYSTEM in
  // key_select.cpp; both lists are addressed by the same key number, so they must change together.
  all.push_back(define("SYSTEM",
                       {{"Search for System Number", "@!"}, {"Search for Serial Number", ""}, {"Search for Name", ""}},
                       {
                           {"System Number", 15, T, "sys_no"},
                           {"Serial Number", 15, T, "sys_ser"},
                           {"Description", 40, T, "desc"},
                           {"Name", 30, T, "name"},
                           {"Address Line 1", 40, T, "address1"},
                           {"Address Line 2", 40, T, "address2"},
                           {"City", 30, T, "city"},
                           {"State", 5, T, "state"},
                           {"ZIP Code", 10, T, "zip"},
                           {"Primary Phone", 14, N, "priphone", kPhone},
                           {"Primary Extension", 17, N, "priext", nines(17)},
                           {"Secondary Phone", 15, N, "secphone", kPhone},
                           {"Secondary Extension", 19, N, "secext", nines(19)},
                       }));
  // Key order again follows the "Select Key" list: product name is 1, program type is 2.
  all.push_back(define("SOFTWRE", {{"Search for Product Name", ""}, {"Search for Program Type", "@!"}},
                       {
                           {"System Number", 15, T, "sys_no"},
                           {"Registration Number", 19, T, "reg_no"},
                           {"Product Name", 25, T, "prodname"},
                           {"Product Decscription", 40, T, "desc"},
                           {"Program Type", 12, T, "ptype"},
                           {"Software Type", 13, T, "swtype"},
                           {"Program Version", 15, T, "pversion"},
                           {"Date Purchased", 14, D, "dtpurch"},
                           {"Warranty Exparation Date", 24, D, "wexpdt"},
                           {"Vendor Support", 15, T, "support"},
                           {"Registration Flag", 17, T, "regflag"},
                           {"Purchased Price", 15, N, "scost", kPrice},
                           {"Disk Size", 9, T, "dsksize"},
                           {"Software Vendor", 15, T, "vendor"},
                       }));
  // With the window's left border at column 0 and a short title, the right border moves through
  // 16, 32, 52 and 78 as the first four columns are laid. The 40-wide description would pass
  // column 79, so it appears only after scrolling sideways.
  all.push_back(define("HARDWRE", {{"Search for Product Name", ""}, {"Search for Device Type", "@!"}},
                       {
                           {"System Number", 15, T, "sys_no"},
                           {"Serial Number", 15, T, "ser_no"},
                           {"Registration Number", 19, T, "reg_no"},
                           {"Product Name", 25, T, "prodname"},
                           {"Device Description", 40, T, "desc"},
                           {"Device Type", 11, T, "dtype"},
                           {"Date Purchased", 14, D, "dtpurch"},
                           {"Warranty Exparation Date", 24, D, "wexpdt"},
                           {"Vendor Support", 15, T, "support"},
                           {"Purchased Price", 15, N, "scost", kPrice},
                           {"Hardware Supplier", 17, T, "vendor"},
                           {"Manufacture", 15, T, "mfgr"},
                       }));
  // The phone picture is again 14 characters, the width of its column.
  all.push_back(define("VENDOR", {{"Search for Vendor Name", ""}},
                       {
                           {"Vendor Name", 15, T, "vendor"},
                           {"Full name of Vendor", 35, T, "vendname"},
                           {"Address Line 1", 30, T, "vaddr1"},
                           {"Address line 2", 30, T, "vaddr2"},
                           {"City", 25, T, "vcity"},
                           {"State", 5, T, "vstate"},
                           {"ZIP Code", 10, T, "vzip"},
                           {"Phone Number", 14, N, "vphone", "(###) ###-####"},
                       }));
  all.push_back(define("TYPES", {{"Search for Software Type", ""}},
                       {
                           {"Software Type", 13, T, "mtype"},
                           {"Software Type Description", 40, T, "tdesc"},
                       }));
  all.push_back(define("HTYPE", {{"Search for Hardware Type", ""}},
                       {
                           {"Hardware Type", 13, T, "htype"},
                           {"Hardware Type Description", 40, T, "tdesc"},
                       }));
  // Several headings repeat for the three printer levels. That is harmless, since columns are
  // reached by position and each row names its own field.
  all.push_back(define("PRNLIST", {{"Search for Printer ID", "@!"}},
                       {
                           {"Printer ID", 10, T, "pcno"},
                           {"Printer Name", 30, T, "prnname"},
                           {"Network Printer Number", 22, N, "printern", nines(22)},
                           {"Printer Reset Sequence", 40, T, "prnreset"},
                           {"Printer Level 1", 40, T, "prnlev1"},
                           {"Printer Width", 13, N, "prnw1", nines(13)},
                           {"Printer Page Length", 19, N, "prnlen1", nines(19)},
                           {"Printer Level 2", 40, T, "prnlev2"},
                           {"Printer Width", 13, N, "prnw2", nines(13)},
                           {"Printer Page Length", 19, N, "prnlen2", nines(19)},
                           {"Printer Level 3", 40, T, "prnlev3"},
                           {"Printer Width", 13, N, "prnw3", nines(13)},
                           {"Printer Page Length", 19, N, "prnlen3", nines(19)},
                           {"Output file name", 40, T, "outfile"},
                           {"Browse", 6, L, "browse"},
                       }));
  // The help topics are browsed without an index: the key entry holds the key expression.
  all.push_back(define("KOVAHT", {{"Search for Help Title", "UPPER(helptitle)"}},
                       {
                           {"Help Title", 34, T, "helptitle"},
                           {"Hotkey", 6, T, "helphot"},
                       }));
  // With a single column, Right, Left and Ctrl-Right leave the window as it is.
  all.push_back(define("FILELIST", {{"Search for File Title", ""}}, {{"File Title", 25, T, "title"}}));
  all.push_back(define("FILESPEC", {{"Search for Field Title", ""}},
                       {
                           {"Field Title", 30, T, "title"},
                           {"Type", 4, T, "field_type"},
                           {"Length", 6, N, "field_len", "999999"},
                       }));
  // Here pcno gets 7 characters against 10 in PRNLIST, so a longer value shows only its first
  // seven.
  all.push_back(define("APIREPS", {{"Search for Report Title", ""}},
                       {
                           {"Report Title", 40, T, "title"},
                           {"Printer", 7, T, "pcno"},
                       }));
  // The "999" belongs to the search key, where a number is turned into key text through the search
  // picture; the nine-digit picture only formats the column.
  all.push_back(define("REPSPEC", {{"Search for Fld Order", "999"}},
                       {
                           {"Title", 30, T, "title"},
                           {"Fld Order", 9, N, "order", nines(9)},
                           {"Lower Limit", 40, T, "lowerlimit"},
                           {"Upper Limit", 40, T, "upperlimit"},
                           {"Total?", 6, T, "total"},
                       }));
  return all;
}

// Constant data, built once on first use.
const std::vector<Named>& definitions() {
  // The list is not changed after this, so pointers to its definitions, such as the one a browse
  // state holds, stay valid while the program runs.
  static const std::vector<Named> all = buildDefinitions();
  return all;
}

}  // namespace

// Finds the definition by table alias in any letter case and returns null for a table without one.
// The caller does not own the result.
const SearchDefinition* SARRAYS(std::string_view alias) {
  const std::string wanted = table::upperAscii(alias);
  const SearchDefinition* found = nullptr;
  for (const Named& n : definitions()) {
    if (wanted == n.alias) {
      found = &n.definition;
      break;
    }
  }
  // Screen row 23 is cleared whether or not a definition was found, so text meant to stay on that
  // row has to be drawn after this call.
  screen::clearRect(23, 0, 23, 79);
  return found;
}

}  // namespace kv::browse
