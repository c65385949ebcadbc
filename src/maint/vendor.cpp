// The vendor table: its maintenance browse and its edit screen. The screen walks its fields in
// order in both modes (key bar shown, no field pick); the vendor code must not be empty and no
// other vendor may have it in any letter case.
#include <array>

#include "maint/edit_support.h"
#include "maint/form_draw.h"
#include "maint/lookup_screen.h"
#include "maint/lookup_tables.h"
#include "maint/messages.h"
#include "screen/draw.h"
#include "screen/edit_copies.h"
#include "screen/field_editor.h"
#include "screen/field_number.h"
#include "screen/window.h"
#include "store/file_access.h"
#include "table/field.h"

namespace kv::maint {

using values::Value;

namespace {

constexpr std::string_view kTable = "vendor", kIndex = "vendor01";

struct VendorField {
  const char* name;
  int row, col;
  const char* picture;
  const char* message;
  const char* help;
};

// Field n of the form is kFields[n - 1]; the order is also the order the record is written in.
constexpr std::array<VendorField, 8> kFields = {{
    {"VENDOR", 7, 27, "", "Enter a Vendor code or press enter for a list", "VENDOR.HLP"},
    {"VENDNAME", 8, 27, "", "Enter the Full name of the Manufacture", "VENDNAME.HLP"},
    {"VADDR1", 10, 27, "", "Enter first line of address", "VADDR1.HLP"},
    {"VADDR2", 11, 27, "", "Enter Second line of address", "VADDR2.HLP"},
    {"VCITY", 12, 27, "", "Enter City", "VCITY.HLP"},
    {"VSTATE", 12, 54, "@!", "Enter State", "VSTATE.HLP"},
    {"VZIP", 12, 58, "", "Enter ZIP Code", "VZIP.HLP"},
    {"VPHONE", 14, 27, "(###) ###-####", "Enter Phone Number", "VPHONE.HLP"},
}};

const std::vector<std::string>& writeOrder() {
  static const std::vector<std::string> order = [] {
    std::vector<std::string> o;
    for (const VendorField& f : kFields) o.emplace_back(f.name);
    return o;
  }();
  return order;
}

int drawForm(const screen::EditCopies& edit) {
  const int window = screen::ZNEWWINDOW(2, 4, 10, 15, 70);
  for (int row : {6, 9, 13}) separator(row, 10, 70, '\xC7', '\xB6');
  label(5, 28, "Vendor Table Maintenance");
  label(7, 12, "Vendor Code...");
  label(8, 12, "Full Name.....");
  label(10, 12, "Address.......");
  label(12, 12, "City/ST/ZIP...");
  label(14, 12, "Phone.........");
  for (const VendorField& f : kFields) {
    if (const Value* v = edit.find(f.name)) showValue(f.row, f.col, *v, f.picture);
  }
  return window;
}

bool codeGiven(const Value& v) { return !screen::trim(v.isText() ? v.text() : std::string()).empty(); }

bool notEmpty(const Value& v) { return codeGiven(v) || ZERRMESS(8, "Vendor Name"); }

Value edited(const VendorField& f, const Value& value, bool validate) {
  screen::GetArgs args;
  args.row = f.row;
  args.col = f.col;
  args.value = value;
  args.message = f.message;
  args.picture = f.picture;
  args.helpId = f.help;
  if (validate) args.validation = notEmpty;
  return screen::ZGET(args);
}

// Another vendor already has the code (compared in capitals). While editing, finding the record
// being edited is no duplicate. Moves the record pointer.
bool takenByAnother(table::WorkArea& area, const Value& code, bool insert, std::uint32_t rec) {
  if (!area.seek(table::upperAscii(code.text())) || !area.found()) return false;
  return insert || area.recno() != rec;
}

}  // namespace

void VENDOR() {
  lookup::runBrowse({"VENDOR", std::string(kTable), std::string(kIndex), "Vendor Table", "TBVEND.HLP",
                     [](int chosen) { return EVENDOR(chosen); }, {}});
}

bool EVENDOR(int chosen, const std::optional<std::string>& code) {
  const bool insert = chosen != 2;
  store::OwnerScope owner("EVENDOR");
  store::ZOF(kTable, {std::string(kIndex)});
  table::WorkArea* area = store::area(kTable);
  if (!area) return false;
  if (!insert && !lockForEdit(*area)) return false;

  std::uint32_t rec = area->recno();
  FieldNumberScope fieldNo(1);
  KeyBarScope keyBar(true);
  screen::EditCopies edit, asRead;
  loadCopies(*area, insert, edit, insert ? nullptr : &asRead);
  if (insert) edit.set("VENDOR", lookup::startingCode(*area, "VENDOR", code, *edit.find("VENDOR")));
  const int window = drawForm(edit);

  char action = 0;
  while (!action) {
    const int n = screen::fieldNumber();
    if (n >= 1 && n <= static_cast<int>(kFields.size())) {
      const VendorField& f = kFields[static_cast<std::size_t>(n - 1)];
      const Value value = edited(f, *edit.find(f.name), n == 1);
      edit.set(f.name, value);
      if (n != 1) continue;
      if (escaped()) {
        action = 'C';
      } else if (screen::fieldNumber() > 1 && takenByAnother(*area, value, insert, rec)) {
        ZERRMESS(3, screen::trim(value.text()));
        screen::setFieldNumber(1);
        if (!insert) edit.set("VENDOR", *asRead.find("VENDOR"));
      }
      continue;
    }
    if (!codeGiven(*edit.find("VENDOR"))) {
      ZERRMESS(8, "Vendor Name");
      // The "Resume Edit" / "Cancel Edit" question after an emptied code in change mode.
      if (!insert) action = askAction({"Resume Edit", "Cancel Edit"}) == 'C' ? 'C' : 0;
      screen::setFieldNumber(1);  // back to the code, whatever the list did with the number
      continue;
    }
    if (!insert) (void)area->goTo(rec);
    const char answer = endOfFields(area, insert, edit);
    if (answer == 'A' || answer == 'C') {
      action = answer;
    } else {
      screen::setFieldNumber(1);
    }
  }

  lookup::finishEdit(*area, insert, action, rec, writeOrder(), edit);
  screen::ZREVWINDOW(window);
  return true;
}

}  // namespace kv::maint
