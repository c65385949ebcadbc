// The hardware devices of the systems: the browse (HARDWRE) and the edit screen (EHARDWRE) over
// the hardware form, the twins of the software screens.
//
// The manufacturer ("H/W Vendor") is free text without a lookup, and its message offers no list:
// any maker's name is kept as typed, and nothing forces it into the vendor table.
#include "maint/hardware.h"

#include "maint/entry_form.h"
#include "maint/type_codes.h"
#include "maint/vendor.h"

namespace kv::maint {

namespace {

using Kind = FormField::Kind;

EntryForm buildHardwareForm() {
  EntryForm e{.browse = "HARDWRE",
              .editor = "EHARDWRE",
              .table = "hardwre",
              .indexes = {"hardwre0", "hardwre1"},
              .browseTitle = "Hardware Records File",
              .browseHelp = "HARDWARE.HLP",
              .form = entryForm("Hardware Information")};
  Form& f = e.form;
  addEntryField(f, 5, "Serial Number....", "ser_no", "", "Enter the Serial number for the device", "SERNO.HLP");
  addEntryField(f, 6, "Reg Number.......", "reg_no", "", "Enter your Registration for this device", "HREGNO.HLP");
  addEntryField(f, 7, "Device ..........", "prodname", "", "Enter the name of the device", "PRDNAME.HLP");
  addEntryField(f, 8, "Device Desc......", "desc", "", "Enter a brief description of the device", "HDESC.HLP");
  addEntryField(f, 9, "Device Type......", "dtype", "@!", "Enter Device type or press enter for list", "DTYPE.HLP")
      .lookup = FormLookup{"htype", "htype01", "Hardware Type File", "HARDWARE.HLP", "htype", true, &EHTYPE};
  addEntryField(f, 10, "Date Purchased...", "dtpurch", "@D", "Enter Date the device was purchased", "DTPURCH.HLP");
  addEntryField(f, 11, "Warranty ExpDT...", "wexpdt", "@D", "Enter the date the Warranty expires", "WEXPDT.HLP");
  addEntryField(f, 12, "Vendor Support...", "support", "", "Enter Vendor support information", "SUPPORT.HLP");
  addEntryField(f, 13, "Purchase Cost....", "scost", "#####.##", "Enter the cost you paid for the software",
                "SCOST.HLP");
  addEntryField(f, 14, "Purch From.......", "vendor", "", "Enter the name of the Software vendor", "VENDOR.HLP")
      .lookup = FormLookup{"vendor", "vendor01", "Vendor Table", "HARDWARE.HLP", "vendor", false, &EVENDOR};
  addEntryField(f, 15, "H/W Vendor.......", "mfgr", "", "Enter the name of the Manufacture", "MFGR.HLP");
  addComments(f, 16);
  return e;
}

const EntryForm& hardwareForm() {
  static const EntryForm form = buildHardwareForm();
  return form;
}

}  // namespace

void HARDWRE(std::string_view limit) { runEntryBrowse(hardwareForm(), limit); }
bool EHARDWRE(EditMode mode, std::string_view limit) { return runEntryEditor(hardwareForm(), mode, limit); }

}  // namespace kv::maint
