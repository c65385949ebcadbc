// The hardware devices of the systems: the browse (HARDWRE), the edit screen (EHARDWRE), its
// form (SHARDWRE) and the loading of its copies (VHARDWRE), the twins of the software screens.
//
// The manufacturer ("H/W Vendor") is free text without a lookup, although its message offers a
// list: any maker's name is kept as typed, and nothing forces it into the vendor table.
#include "maint/inventory.h"
#include "maint/lookup_tables.h"
#include "maint/record_screens.h"

namespace kv::maint {

namespace {

using Kind = FormField::Kind;

EntryForm buildHardwareForm() {
  EntryForm f;
  f.browse = "HARDWRE";
  f.editor = "EHARDWRE";
  f.table = "hardwre";
  f.indexes = {"hardwre0", "hardwre1"};
  f.browseTitle = "Hardware Records File";
  f.browseHelp = "HARDWARE.HLP";
  f.formTitle = "Hardware Information";
  f.lookups = {
      {"htype", "htype01", "Hardware Type File", "HARDWARE.HLP", "htype", true, &EHTYPE},
      {"vendor", "vendor01", "Vendor Table", "HARDWARE.HLP", "vendor", false, &EVENDOR},
  };
  // row, label, field, kind, picture, message, help, lookup, pick
  f.fields = {
      {4, "System ID........", "sys_no", Kind::Shown, "", "", "", -1, -1},
      {5, "Serial Number....", "ser_no", Kind::Text, "", "Enter the Serial number for the device", "SERNO.HLP", -1, -1},
      {6, "Reg Number.......", "reg_no", Kind::Text, "", "Enter your Registration for this device", "HREGNO.HLP", -1, -1},
      {7, "Device ..........", "prodname", Kind::Text, "", "Enter the name of the device", "PRDNAME.HLP", -1, -1},
      {8, "Device Desc......", "desc", Kind::Text, "", "Enter a brief description of the device", "HDESC.HLP", -1, -1},
      {9, "Device Type......", "dtype", Kind::Text, "@!", "Enter Device type or press enter for list", "DTYPE.HLP", 0, -1},
      {10, "Date Purchased...", "dtpurch", Kind::Text, "@D", "Enter Date the device was purchased", "DTPURCH.HLP", -1, -1},
      {11, "Warranty ExpDT...", "wexpdt", Kind::Text, "@D", "Enter the date the Warranty expires", "WEXPDT.HLP", -1, -1},
      {12, "Vendor Support...", "support", Kind::Text, "", "Enter Vendor support information", "SUPPORT.HLP", -1, -1},
      {13, "Purchase Cost....", "scost", Kind::Text, "#####.##", "Enter the cost you paid for the software", "SCOST.HLP", -1, -1},
      {14, "Purch From.......", "vendor", Kind::Text, "", "Enter the name of the Software vendor", "VENDOR.HLP", 1, -1},
      {15, "H/W Vendor.......", "mfgr", Kind::Text, "", "Enter the name of the Manufacture or press enter for a list", "MFGR.HLP", -1, -1},
      {16, "Comments.........", "comments", Kind::Memo, "", "", "", -1, -1},
  };
  f.writeOrder = {"sys_no",  "ser_no",  "reg_no", "prodname", "desc", "dtype",   "dtpurch",
                  "wexpdt",  "support", "scost",  "vendor",   "mfgr", "comments"};
  f.show = &SHARDWRE;
  f.load = &VHARDWRE;
  return f;
}

}  // namespace

const EntryForm& hardwareForm() {
  static const EntryForm form = buildHardwareForm();
  return form;
}

int SHARDWRE(FormSession& session, bool refresh) { return drawEntryForm(session, refresh); }
void VHARDWRE(FormSession& session, bool insert, std::string_view limit) { loadEntryCopies(session, insert, limit); }

void HARDWRE(std::string_view limit) { runEntryBrowse(hardwareForm(), limit, &EHARDWRE); }
bool EHARDWRE(int mode, std::string_view limit) { return runEntryEditor(hardwareForm(), mode, limit); }

}  // namespace kv::maint
