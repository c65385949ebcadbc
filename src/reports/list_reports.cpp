#include "reports/list_reports.h"

#include <array>

#include "reports/report_tables.h"
#include "screen/output_state.h"
#include "screen/output_text.h"

namespace kv::reports {

namespace {

struct Order {
  std::string_view code, key, title;
};

constexpr std::array<Order, 3> kSoftwareOrders = {{
    {"I", "SYS_NO+PRODNAME", "Software On All Systems Sorted by System ID and Product Name"},
    {"P", "PRODNAME+SYS_NO", "Software On All Systems Sorted by Product Name"},
    {"S", "PTYPE+PRODNAME", "Software On All Systems Sorted by Program Type"},
}};

constexpr std::array<Order, 3> kHardwareOrders = {{
    {"I", "SYS_NO+PRODNAME", "Hardware On All Systems Sorted by System ID and Product Name"},
    {"P", "PRODNAME+SYS_NO", "Hardware On All Systems Sorted by Device Name"},
    {"D", "DTYPE+PRODNAME", "Hardware On All Systems Sorted by Device Type"},
}};

// What differs between the two lists.
struct ListKind {
  std::string_view table, procedure;
  const std::array<Order, 3>& orders;
  int lineWidth;  // the widest heading row: the date at its column
  void (*head)(ReportState&);
  void (*detail)(ReportState&, const table::WorkArea&);
};

std::string text(const table::WorkArea& a, std::string_view field) { return fieldText(a.value(field)); }
std::string date(const table::WorkArea& a, std::string_view field) { return pictured(a.value(field), ""); }
std::string cost(const table::WorkArea& a) { return pictured(values::Value(a.value("scost").number()), "99999.99"); }

bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

void printList(const ListKind& kind, std::string_view code) {
  ReportState r;
  r.maxLines = 58;
  ReportTables tables(std::string(kind.procedure));
  const table::WorkArea* options = tables.open("options");
  if (!options) return;
  const PrinterStrings strings = printerStrings(*options);
  r.reset = strings.reset;
  r.setup = strings.setup;
  r.header1 = std::string(18, ' ');

  // The order codes come from the menu; anything else lists in the first order.
  const Order* order = &kind.orders[0];
  for (const Order& o : kind.orders)
    if (o.code == code) order = &o;

  platform::JobOptions job;
  job.title = std::string(order->title);
  // Blank printer strings control nothing: the list then goes as text that a queue fits onto
  // its paper.
  job.plainText = blank(r.reset) && blank(r.setup);
  job.lineWidth = kind.lineWidth;
  DirectPrint print(job);
  table::WorkArea* list = tables.openOrdered(kind.table, order->key, 1);
  if (!list) {
    return;
  }
  r.header1 = std::string(order->title);

  screen::setPrinterEcho(true);
  screen::printLine(r.reset);
  screen::printLine(r.setup);
  screen::pageEject();
  kind.head(r);
  while (!list->eof() && !screen::printerFailed()) {
    if (r.lineCt > r.maxLines) {
      screen::pageEject();
      kind.head(r);
    }
    kind.detail(r, *list);
    ++r.lineCt;
    if (!list->skip(1)) break;
  }
  closingRow();
  screen::printLine(r.reset);
}

void wideHead(ReportState& r, int width, int dateCol, std::initializer_list<std::string_view> columns) {
  ++r.pageCt;
  lineAt(r, centredColumn(width, r.header0), r.header0);
  lineAt(r, centredColumn(width, r.header1), r.header1);
  lineAt(r, 0, "Page No." + pageNumber(r.pageCt));
  sameRowAt(r, dateCol, "Date: " + todayText());
  lineAt(r, dateCol, "Time: " + timeText());
  r.lineCt = 8;
  lineAt(r, 0, "");
  for (std::string_view row : columns) lineAt(r, 0, row);
  r.lineCt += 4;
}

const ListKind kSoftware{"softwre", "SWRPT", kSoftwareOrders, 150, SWR_HEAD, SWR_LOOP};
const ListKind kHardware{"hardwre", "HWRPT", kHardwareOrders, 136, HWR_HEAD, HWR_LOOP};

}  // namespace

PrinterStrings printerStrings(const table::WorkArea& options) {
  std::string setup;
  for (const char* level : {"1", "2", "3"})
    if (options.value(std::string("prnw") + level).number() < 160)
      setup = fieldText(options.value(std::string("prnlev") + level));
  return {screen::STOACS(fieldText(options.value("prnreset"))), screen::STOACS(setup)};
}

void SWRPT(std::string_view order) { printList(kSoftware, order); }
void HWRPT(std::string_view order) { printList(kHardware, order); }

void SWR_HEAD(ReportState& r) {
  wideHead(r, 150, 134,
           {"                                                                                                     "
            "                                ",
            "System                                    S/W S         Date    Warranty                 R Purchase "
            "Disk                             ",
            "Number          Product Name              Typ T Versn   Purch    Expdt   Support         F Cost     "
            "Size  Vendor          Comments   ",
            "=============== ========================= === = ====== ======== ======== =============== = ======== "
            "===== =============== ========== "});
}

void HWR_HEAD(ReportState& r) {
  wideHead(r, 134, 120,
           {"                Serial                                        Date     Warranty                  Cost Of",
            "System          Number          Device Installed          TYP Purch    Expire   Support            Item  "
            "Vendor          Manufacture",
            "=============== =============== ========================= === ======== ======== =============== ======== "
            "=============== ==============="});
}

void SWR_LOOP(ReportState& r, const table::WorkArea& s) {
  lineAt(r, 0, text(s, "sys_no"));
  sameRowAt(r, 16, text(s, "prodname"));
  sameRowAt(r, 42, text(s, "ptype"));
  sameRowAt(r, 46, text(s, "swtype"));
  sameRowAt(r, 48, text(s, "pversion"));
  sameRowAt(r, 55, date(s, "dtpurch"));
  sameRowAt(r, 64, date(s, "wexpdt"));
  sameRowAt(r, 73, text(s, "support"));
  sameRowAt(r, 89, text(s, "regflag"));
  sameRowAt(r, 91, cost(s));
  sameRowAt(r, 100, text(s, "dsksize"));
  sameRowAt(r, 106, text(s, "vendor"));
  sameRowAt(r, 122, text(s, "comments"));
}

void HWR_LOOP(ReportState& r, const table::WorkArea& h) {
  lineAt(r, 0, text(h, "sys_no"));
  sameRowAt(r, 16, text(h, "ser_no"));
  sameRowAt(r, 32, text(h, "prodname"));
  sameRowAt(r, 58, text(h, "dtype"));
  sameRowAt(r, 62, date(h, "dtpurch"));
  sameRowAt(r, 71, date(h, "wexpdt"));
  sameRowAt(r, 80, text(h, "support"));
  sameRowAt(r, 96, cost(h));
  sameRowAt(r, 105, text(h, "vendor"));
  sameRowAt(r, 121, text(h, "mfgr"));
}

int SWPROD() {
  SWRPT("I");
  return 1;
}
int S02() {
  SWRPT("P");
  return 1;
}
// These wrappers close the tables of their own level once more after the report (the report
// has closed its own already).
int S03() {
  SWRPT("S");
  store::ZCSFILES();
  return 1;
}
int H01() {
  HWRPT("I");
  return 1;
}
int H02() {
  HWRPT("P");
  return 1;
}
int H03() {
  HWRPT("D");
  store::ZCSFILES();
  return 1;
}

}  // namespace kv::reports
