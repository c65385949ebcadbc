#include "reports/full_report.h"

#include "reports/report_tables.h"
#include "screen/output_state.h"

namespace kv::reports {

namespace {

const std::string kDots(78, '.');

std::string text(const table::WorkArea& a, std::string_view field) { return fieldText(a.value(field)); }

std::string extension(const table::WorkArea& a, std::string_view field) {
  return pictured(values::Value(a.value(field).number()), "9999");
}

std::string phone(const table::WorkArea& a, std::string_view field) {
  return pictured(values::Value(a.value(field).number()), "(999) 999-9999");
}

// Whether the detail table stands on a record of the system (not at its end).
bool ofSystem(const table::WorkArea& detail, const std::string& sysNo) {
  return !detail.eof() && text(detail, "sys_no") == sysNo;
}

void systemBlock(ReportState& r, const table::WorkArea& s) {
  lineAt(r, 0, "System.......");
  sameRowAt(r, 15, text(s, "sys_no"));
  lineAt(r, 0, "Serial No....");
  sameRowAt(r, 15, text(s, "sys_ser"));
  lineAt(r, 0, "Description..");
  sameRowAt(r, 15, text(s, "desc"));
  lineAt(r, 0, " ");
  lineAt(r, 0, "Name.........");
  sameRowAt(r, 15, text(s, "name"));
  lineAt(r, 0, "Address......");
  sameRowAt(r, 15, text(s, "address1"));
  lineAt(r, 0, "");
  sameRowAt(r, 15, text(s, "address2"));
  lineAt(r, 0, "City.........");
  sameRowAt(r, 15, text(s, "city"));
  sameRowAt(r, 50, "ST....");
  sameRowAt(r, 57, text(s, "state"));
  sameRowAt(r, 60, "ZIP...");
  sameRowAt(r, 67, text(s, "zip"));
  lineAt(r, 0, "Pri Phone....");
  sameRowAt(r, 15, phone(s, "priphone"));
  sameRowAt(r, 30, extension(s, "priext"));
  sameRowAt(r, 40, "Sec Phone....");
  sameRowAt(r, 55, phone(s, "secphone"));
  sameRowAt(r, 70, extension(s, "secext"));
  lineAt(r, 0, kDots);
  r.lineCt += 10;
}

// Moves a list on, breaking the page when the count has passed the page.
bool nextDetail(ReportState& r, table::WorkArea& detail, void (*listHead)(ReportState&)) {
  ++r.lineCt;
  if (!detail.skip(1)) return false;
  if (r.lineCt > r.maxLines) {
    screen::pageEject();
    FRP_HEAD(r);
    listHead(r);
  }
  return !screen::printerFailed();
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
  DirectPrint print(job);

  ReportTables tables("FRPT");
  table::WorkArea* softwre = tables.openOrdered("softwre", "SYS_NO", 1);
  table::WorkArea* hardwre = softwre ? tables.openOrdered("hardwre", "SYS_NO", 2) : nullptr;
  table::WorkArea* system = hardwre ? tables.openOrdered("system", "SYS_NO", 3) : nullptr;
  table::Status s = system ? system->setRelation(softwre, "SYS_NO") : table::Status::success();
  if (s) s = system ? system->goTop() : s;
  if (!system || !s) {
    if (!s) store::reportFailure(s);
    return;
  }
  while (!system->eof() && !screen::printerFailed()) {
    FRP_LOOP(r, *system, *softwre, *hardwre);
    if (!system->skip(1)) break;
  }
  closingRow();
}

void FRP_LOOP(ReportState& r, table::WorkArea& system, table::WorkArea& softwre, table::WorkArea& hardwre) {
  const std::string sysNo = text(system, "sys_no");
  screen::pageEject();
  FRP_HEAD(r);
  systemBlock(r, system);

  SW_HEAD(r);
  while (ofSystem(softwre, sysNo)) {
    lineAt(r, 0, text(softwre, "prodname"));
    sameRowAt(r, 26, text(softwre, "reg_no"));
    sameRowAt(r, 42, text(softwre, "ptype"));
    sameRowAt(r, 46, text(softwre, "pversion"));
    sameRowAt(r, 53, text(softwre, "vendor"));
    if (!nextDetail(r, softwre, SW_HEAD)) return;
  }
  lineAt(r, 0, kDots);

  HW_HEAD(r);
  // The hardware list follows the systems on its own, without a relation. Records of a system
  // number that no system has would hold it back for every later system; they are passed over.
  while (!hardwre.eof() && text(hardwre, "sys_no") < sysNo)
    if (!hardwre.skip(1)) return;
  while (ofSystem(hardwre, sysNo)) {
    lineAt(r, 0, text(hardwre, "prodname"));
    sameRowAt(r, 26, text(hardwre, "ser_no"));
    sameRowAt(r, 42, text(hardwre, "dtype"));
    sameRowAt(r, 46, text(hardwre, "vendor"));
    if (!nextDetail(r, hardwre, HW_HEAD)) return;
  }
}

void FRP_HEAD(ReportState& r) {
  ++r.pageCt;
  lineAt(r, centredColumn(80, r.header0), r.header0);
  lineAt(r, centredColumn(80, r.header1), r.header1);
  lineAt(r, 0, "Page No." + pageNumber(r.pageCt));
  sameRowAt(r, 64, "Date: " + todayText());
  lineAt(r, 64, "Time: " + timeText());
  r.lineCt = 8;
  lineAt(r, 0, std::string(78, '='));
  ++r.lineCt;
}

namespace {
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
