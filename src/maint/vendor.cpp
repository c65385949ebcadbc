// The vendor table: its maintenance browse and its edit screen. The screen walks its fields in
// order in both modes (key bar shown, no field pick); the vendor code must not be empty and no
// other vendor may have it in any letter case.
#include "maint/vendor.h"

#include "maint/edit_support.h"
#include "maint/form.h"
#include "maint/lookup_screen.h"
#include "maint/messages.h"
#include "screen/draw.h"
#include "screen/field_number.h"

namespace kv::maint {

using values::Value;

namespace {

const lookup::CodeTable kVendors = {"VENDOR", "EVENDOR",      "vendor",     "vendor01",
                                    "VENDOR", "Vendor Table", "TBVEND.HLP", {}};

bool codeGiven(const Value* v) { return v && v->isText() && !screen::trim(v->text()).empty(); }

bool notEmpty(const Value& v) { return codeGiven(&v) || ZERRMESS(message::MustEnter, "Vendor Name"); }

// Leaving the code forwards: another vendor must not have it (compared in capitals); finding
// the record being changed is no duplicate.
void checkDuplicate(FormSession& s, int) {
  if (screen::fieldNumber() <= 1 || !codeTaken(s, "VENDOR")) return;
  ZERRMESS(message::AlreadyOnFile, screen::trim(s.edit.find("VENDOR")->text()));
  screen::setFieldNumber(1);
  if (!s.adding()) s.edit.set("VENDOR", *s.asRead.find("VENDOR"));
}

// An emptied code goes back to the code; a change may instead be cancelled with the "Resume
// Edit" / "Cancel Edit" question.
char requireCode(FormSession& s) {
  if (codeGiven(s.edit.find("VENDOR"))) return 0;
  ZERRMESS(message::MustEnter, "Vendor Name");
  const char answer = !s.adding() && askAction({"Resume Edit", "Cancel Edit"}) == 'C' ? 'C' : 'R';
  screen::setFieldNumber(1);  // back to the code, whatever the list did with the number
  return answer;
}

Form buildVendorForm() {
  Form form{
      .style = 2,
      .top = 4,
      .left = 10,
      .bottom = 15,
      .right = 70,
      .lineRows = {6, 9, 13},
      .labels = {{5, 28, "Vendor Table Maintenance"},
                 {7, 12, "Vendor Code..."},
                 {8, 12, "Full Name....."},
                 {10, 12, "Address......."},
                 {12, 12, "City/ST/ZIP..."},
                 {14, 12, "Phone........."}},
      .fields = {dataField("VENDOR", 7, 27, "", "Enter a Vendor code or press enter for a list", "VENDOR.HLP"),
                 dataField("VENDNAME", 8, 27, "", "Enter the Full name of the Manufacture", "VENDNAME.HLP"),
                 dataField("VADDR1", 10, 27, "", "Enter first line of address", "VADDR1.HLP"),
                 dataField("VADDR2", 11, 27, "", "Enter Second line of address", "VADDR2.HLP"),
                 dataField("VCITY", 12, 27, "", "Enter City", "VCITY.HLP"),
                 dataField("VSTATE", 12, 54, "@!", "Enter State", "VSTATE.HLP"),
                 dataField("VZIP", 12, 58, "", "Enter ZIP Code", "VZIP.HLP"),
                 dataField("VPHONE", 14, 27, "(###) ###-####", "Enter Phone Number", "VPHONE.HLP")},
      .picksInChange = false,  // no field pick: a change walks the fields too
      .beforeAction = requireCode,
  };
  form.fields[0].validation = notEmpty;
  form.fields[0].check = checkDuplicate;
  return form;
}

const Form& vendorForm() {
  static const Form form = buildVendorForm();
  return form;
}

}  // namespace

void VENDOR() {
  lookup::runBrowse(kVendors, [](EditMode mode) { return EVENDOR(mode); });
}

bool EVENDOR(EditMode mode, const std::optional<std::string>& code) {
  return lookup::runEdit(kVendors, vendorForm(), mode, code) != EditOutcome::NotShown;
}

}  // namespace kv::maint
