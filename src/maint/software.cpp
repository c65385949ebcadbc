// The software records of the systems: the browse (SOFTWRE), the edit screen (ESOFTWRE), its
// form (SSOFTWRE) and the loading of its copies (VSOFTWRE). The steps are the entry form's; this
// file holds what is the software screen's own.
#include "maint/inventory.h"
#include "maint/lookup_tables.h"
#include "maint/record_screens.h"

namespace kv::maint {

namespace {

using Kind = FormField::Kind;

EntryForm buildSoftwareForm() {
  EntryForm f;
  f.browse = "SOFTWRE";
  f.editor = "ESOFTWRE";
  f.table = "softwre";
  f.indexes = {"softwre0", "softwre1"};
  f.browseTitle = "Software Records File";
  f.browseHelp = "SOFTWARE.HLP";
  f.formTitle = "Software Information";
  f.lookups = {
      {"types", "types01", "Software Type File", "SOFTWARE.HLP", "mtype", true, &ETYPES},
      {"vendor", "vendor01", "Vendor Table", "SOFTWARE.HLP", "vendor", false, &EVENDOR},
  };
  f.picks = {{"Software Type",
              {"C - Commerical", "S - Shareware", "P - Public Domain", "F - Freeware", "U - Unknown"},
              9,
              29,
              "SWTYPE.HLP"}};
  // row, label, field, kind, picture, message, help, lookup, pick
  f.fields = {
      {4, "System ID........", "sys_no", Kind::Shown, "", "", "", -1, -1},
      {5, "Serial Number....", "reg_no", Kind::Text, "", "Enter the Software Registration Number", "REGNO.HLP", -1, -1},
      {6, "Program Name.....", "prodname", Kind::Text, "", "Enter the Product Code", "PRDNAME.HLP", -1, -1},
      {7, "Program Desc.....", "desc", Kind::Text, "", "Enter a Brief description of the product", "DESC.HLP", -1, -1},
      {8, "Program Type.....", "ptype", Kind::Text, "@!", "Enter Program type or press enter for list", "PTYPE.HLP", 0, -1},
      {9, "S/W Type.........", "swtype", Kind::Pick, "", "", "SWTYPE.HLP", -1, 0},
      {10, "Version..........", "pversion", Kind::Text, "", "Enter Program Version or Release level", "PVERSION.HLP", -1, -1},
      {11, "Date Purchased...", "dtpurch", Kind::Text, "@D", "Enter Date you purchased the software", "DTPURCH.HLP", -1, -1},
      {12, "Warranty ExpDT...", "wexpdt", Kind::Text, "@D", "Enter the date the Warranty expires", "WEXPDT.HLP", -1, -1},
      {13, "Vendor Support...", "support", Kind::Text, "", "Enter Vendor support information", "SUPPORT.HLP", -1, -1},
      {14, "Registered.......", "regflag", Kind::Text, "@!", "Enter a Y or N to indicate if software is registered", "REGFLAG.HLP", -1, -1},
      {15, "Purchase Cost....", "scost", Kind::Text, "#####.##", "Enter the cost you paid for the software", "SCOST.HLP", -1, -1},
      {16, "Disk Size........", "dsksize", Kind::Text, "", "Enter the disk size", "DSKSIZE.HLP", -1, -1},
      {17, "S/W Vendor.......", "vendor", Kind::Text, "", "Enter the name of the Software vendor", "VENDOR.HLP", 1, -1},
      {18, "Comments.........", "comments", Kind::Memo, "", "", "", -1, -1},
  };
  f.writeOrder = {"sys_no",  "reg_no",  "prodname", "desc",  "ptype",   "swtype", "pversion", "dtpurch",
                  "wexpdt",  "support", "regflag",  "scost", "dsksize", "vendor", "comments"};
  f.show = &SSOFTWRE;
  f.load = &VSOFTWRE;
  return f;
}

}  // namespace

const EntryForm& softwareForm() {
  static const EntryForm form = buildSoftwareForm();
  return form;
}

int SSOFTWRE(FormSession& session, bool refresh) { return drawEntryForm(session, refresh); }
void VSOFTWRE(FormSession& session, bool insert, std::string_view limit) { loadEntryCopies(session, insert, limit); }

void SOFTWRE(std::string_view limit) { runEntryBrowse(softwareForm(), limit, &ESOFTWRE); }
bool ESOFTWRE(int mode, std::string_view limit) { return runEntryEditor(softwareForm(), mode, limit); }

}  // namespace kv::maint
