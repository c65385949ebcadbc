/*
 * Prints each system's pages by walking three tables in SYS_NO order. FRPT starts the print job,
 * opens the tables, relates the software table to the system table and hands each system record to
 * FRP_LOOP. The relation places the software list, while the hardware table is read once from
 * front to back. One ReportState is passed along: headings and blocks add their rows to its
 * lineCt, which nextDetail checks against the page limit.
 */
#include "reports/full_report.h"

#include "print/direct_print.h"
#include "print/output_state.h"
#include "reports/report_tables.h"

namespace kv::reports {

namespace {

const std::string kDots(78, '.');

std::string extension(const FieldRef& f) { return pictured(values::Value(f.value().number()), "9999"); }

std::string phone(const FieldRef& f) { return pictured(values::Value(f.value().number()), "(999) 999-9999"); }

// Whether the detail table stands on a record of the system (not at its end).
bool ofSystem(const table::WorkArea& detail, const FieldRef& sysNoOf, std::string_view sysNo) {
  // The comparison covers the full field width, padding included, so sys_no must be equally wide
  // in both tables.
  return !detail.eof() && sysNoOf.text() == sysNo;
}

void systemBlock(ReportState& r, const table::WorkArea& s) {
  // Each FieldRef is gone by the time its text is used. That suits character fields, whose text
  // lies in the record; a memo's text would vanish with the FieldRef.
  auto text = [&s](std::string_view field) { return FieldRef(s, field).text(); };
  lineAt(r, 0, "System.......");
  sameRowAt(r, 15, text("sys_no"));
  lineAt(r, 0, "Serial No....");
  sameRowAt(r, 15, text("sys_ser"));
  lineAt(r, 0, "Description..");
  sameRowAt(r, 15, text("desc"));
  lineAt(r, 0, " ");
  lineAt(r, 0, "Name.........");
  sameRowAt(r, 15, text("name"));
  lineAt(r, 0, "Address......");
  sameRowAt(r, 15, text("address1"));
  lineAt(r, 0, "");
  sameRowAt(r, 15, text("address2"));
  lineAt(r, 0, "City.........");
  sameRowAt(r, 15, text("city"));
  sameRowAt(r, 50, "ST....");
  sameRowAt(r, 57, text("state"));
  sameRowAt(r, 60, "ZIP...");
  sameRowAt(r, 67, text("zip"));
  lineAt(r, 0, "Pri Phone....");
  sameRowAt(r, 15, phone(FieldRef(s, "priphone")));
  sameRowAt(r, 30, extension(FieldRef(s, "priext")));
  sameRowAt(r, 40, "Sec Phone....");
  sameRowAt(r, 55, phone(FieldRef(s, "secphone")));
  sameRowAt(r, 70, extension(FieldRef(s, "secext")));
  lineAt(r, 0, kDots);
  r.lineCt += 10;
}

// Moves a list on, breaking the page when the count has passed the page.
bool nextDetail(ReportState& r, table::WorkArea& detail, void (*listHead)(ReportState&)) {
  // The printed row counts before the table moves. The first software heading leaves 24 (8 title,
  // 1 rule, 10 system block, 5 list heading), so the 32nd row makes 56, which passes 55 and breaks
  // the page.
  ++r.lineCt;
  if (!detail.skip(1)) return false;
  if (r.lineCt > r.maxLines) {
    pageBreak(r);
    FRP_HEAD(r);
    listHead(r);
  }
  return !print::printerFailed();
}

}  // namespace

int FULLRPT() {
  FRPT();
  return 1;
}

void FRPT() {
  ReportState r;
  r.header1 = "Full Detail Report For All Systems";
  platform::JobOptions job;
  job.title = r.header1;
  job.plainText = true;  // no control strings: a queue lays it out on its paper
  const print::DirectPrint direct(job);
  r.freshSheet = direct.freshSheet();

  ReportTables tables("FRPT");
  table::WorkArea* softwre = tables.openOrdered("softwre", "SYS_NO", 1);
  table::WorkArea* hardwre = softwre ? tables.openOrdered("hardwre", "SYS_NO", 2) : nullptr;
  table::WorkArea* system = hardwre ? tables.openOrdered("system", "SYS_NO", 3) : nullptr;
  // With a table unopened the status stays success, so only a failed relation or move is reported
  // below. The move to the top follows the relation so that it also brings the software table to
  // the first system's records.
  table::Status s = system ? system->setRelation(softwre, "SYS_NO") : table::Status::success();
  if (s) s = system ? system->goTop() : s;
  if (!system || !s) {
    if (!s) store::reportFailure(s);
    return;
  }
  while (!system->eof() && !print::printerFailed()) {
    FRP_LOOP(r, *system, *softwre, *hardwre);
    if (!system->skip(1)) break;
  }
  closingRow();
}

void FRP_LOOP(ReportState& r, table::WorkArea& system, table::WorkArea& softwre, table::WorkArea& hardwre) {
  const std::string sysNo(FieldRef(system, "sys_no").text());
  pageBreak(r);
  FRP_HEAD(r);
  systemBlock(r, system);

  // The fields of the lists, found once for the system's many rows.
  const FieldRef swSysNo(softwre, "sys_no"), swProduct(softwre, "prodname"), swRegNo(softwre, "reg_no"),
      swType(softwre, "ptype"), swVersion(softwre, "pversion"), swVendor(softwre, "vendor");
  SW_HEAD(r);
  while (ofSystem(softwre, swSysNo, sysNo)) {
    // The texts are views into the current record, so the row must be written before nextDetail
    // moves the table.
    const print::PlacedText row[] = {{r.margin, swProduct.text()},
                                     {r.margin + 26, swRegNo.text()},
                                     {r.margin + 42, swType.text()},
                                     {r.margin + 46, swVersion.text()},
                                     {r.margin + 53, swVendor.text()}};
    nextRowAt(row);
    if (!nextDetail(r, softwre, SW_HEAD)) return;
  }
  lineAt(r, 0, kDots);

  const FieldRef hwSysNo(hardwre, "sys_no"), hwProduct(hardwre, "prodname"), hwSerNo(hardwre, "ser_no"),
      hwType(hardwre, "dtype"), hwVendor(hardwre, "vendor");
  // The hardware table resumes where the previous system left it. With systems 10 and 30 and
  // hardware for 10, 20 and 30, the second call starts on 20, passes it and lists 30.
  HW_HEAD(r);
  // The hardware list follows the systems on its own, without a relation. Records of a system
  // number that no system has would hold it back for every later system; they are passed over.
  while (!hardwre.eof() && hwSysNo.text() < sysNo)
    if (!hardwre.skip(1)) return;
  while (ofSystem(hardwre, hwSysNo, sysNo)) {
    const print::PlacedText row[] = {{r.margin, hwProduct.text()},
                                     {r.margin + 26, hwSerNo.text()},
                                     {r.margin + 42, hwType.text()},
                                     {r.margin + 46, hwVendor.text()}};
    nextRowAt(row);
    if (!nextDetail(r, hardwre, HW_HEAD)) return;
  }
}

void FRP_HEAD(ReportState& r) {
  // This sets lineCt rather than adding to it, so it must come before any other count on the page.
  pageTitle(r, 80, 64);
  lineAt(r, 0, std::string(78, '='));
  ++r.lineCt;
}

namespace {
// The columns and rules must match the offsets of the row texts in FRP_LOOP, such as 26, 42 and
// 46.
void listHead(ReportState& r, std::string_view title, std::string_view columns, std::string_view rules) {
  lineAt(r, 0, "");
  lineAt(r, 0, title);
  lineAt(r, 0, "");
  lineAt(r, 0, columns);
  lineAt(r, 0, rules);
  r.lineCt += 5;
}
}  // namespace

void SW_HEAD(ReportState& r) {
  listHead(r, "Installed Software Products >>>",
           "Product Name              Registration    TYP Versn  Vendor          ",
           "========================= =============== === ====== =============== ");
}

void HW_HEAD(ReportState& r) {
  listHead(r, "Installed Hardware Products >>>", "Product                   Serial Number   Typ Vendor          ",
           "========================= =============== === =============== ");
}

}  // namespace kv::reports
