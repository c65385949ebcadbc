// The software records of the systems: the browse (SOFTWRE) and the edit screen (ESOFTWRE) over
// the software form. The steps are the entry form's; this file holds what is the software
// screen's own.
#include "maint/software.h"

#include "maint/entry_form.h"
#include "maint/type_codes.h"
#include "maint/vendor.h"

namespace kv::maint {

namespace {

using Kind = FormField::Kind;

// Fields take rows 5 to 17 in the order they are added, and the comments follow from row 18.
EntryForm buildSoftwareForm() {
  // system.cpp opens the same two indexes when a renamed system takes its records along, and seeks
  // a system's key in softwre0 before a delete, so these names must stay in step with it.
  EntryForm e{.browse = "SOFTWRE",
              .editor = "ESOFTWRE",
              .table = "softwre",
              .indexes = {"softwre0", "softwre1"},
              .browseTitle = "Software Records File",
              .browseHelp = "SOFTWARE.HLP",
              .form = entryForm("Software Information")};
  Form& f = e.form;
  addEntryField(f, 5, "Serial Number....", "reg_no", "", "Enter the Software Registration Number", "REGNO.HLP");
  addEntryField(f, 6, "Program Name.....", "prodname", "", "Enter the Product Code", "PRDNAME.HLP");
  addEntryField(f, 7, "Program Desc.....", "desc", "", "Enter a Brief description of the product", "DESC.HLP");
  // The picture turns the code into capitals. Deleting a type scans this same field for the code,
  // so kSoftwareTypes must name it too.
  addEntryField(f, 8, "Program Type.....", "ptype", "@!", "Enter Program type or press enter for list", "PTYPE.HLP")
      .lookup = FormLookup{"types", "types01", "Software Type File", "SOFTWARE.HLP", "mtype", true, &ETYPES};
  // The reference is used up before the next field is added, since a growing field list may move
  // its elements.
  FormField& swtype = addEntryField(f, 9, "S/W Type.........", "swtype", "", "", "SWTYPE.HLP");
  swtype.kind = Kind::Pick;
  swtype.pick = FormPick{"Software Type",
                         {"C - Commerical", "S - Shareware", "P - Public Domain", "F - Freeware", "U - Unknown"},
                         9,
                         29,
                         "SWTYPE.HLP"};
  addEntryField(f, 10, "Version..........", "pversion", "", "Enter Program Version or Release level", "PVERSION.HLP");
  addEntryField(f, 11, "Date Purchased...", "dtpurch", "@D", "Enter Date you purchased the software", "DTPURCH.HLP");
  addEntryField(f, 12, "Warranty ExpDT...", "wexpdt", "@D", "Enter the date the Warranty expires", "WEXPDT.HLP");
  addEntryField(f, 13, "Vendor Support...", "support", "", "Enter Vendor support information", "SUPPORT.HLP");
  addEntryField(f, 14, "Registered.......", "regflag", "@!", "Enter a Y or N to indicate if software is registered",
                "REGFLAG.HLP");
  // The picture leaves five places before the point and two after it, as in 12345.67.
  addEntryField(f, 15, "Purchase Cost....", "scost", "#####.##", "Enter the cost you paid for the software",
                "SCOST.HLP");
  addEntryField(f, 16, "Disk Size........", "dsksize", "", "Enter the disk size", "DSKSIZE.HLP");
  // A vendor added from here goes through EVENDOR, which refuses an empty code and one already on
  // file in any letter case.
  addEntryField(f, 17, "S/W Vendor.......", "vendor", "", "Enter the name of the Software vendor", "VENDOR.HLP")
      .lookup = FormLookup{"vendor", "vendor01", "Vendor Table", "SOFTWARE.HLP", "vendor", false, &EVENDOR};
  addComments(f, 18);
  return e;
}

// The form is built on the first call, and later calls return the same object.
const EntryForm& softwareForm() {
  static const EntryForm form = buildSoftwareForm();
  return form;
}

}  // namespace

// The system screen passes systemKey as the limit: the system number in capitals, trailing blanks
// included.
void SOFTWRE(std::string_view limit) { runEntryBrowse(softwareForm(), limit); }
bool ESOFTWRE(EditMode mode, std::string_view limit) { return runEntryEditor(softwareForm(), mode, limit); }

}  // namespace kv::maint
