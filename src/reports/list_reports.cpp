#include "reports/list_reports.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "print/direct_print.h"
#include "print/output_state.h"
#include "print/output_text.h"
#include "reports/report_tables.h"
#include "screen/runtime.h"
#include "values/picture.h"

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

// How a list prints a field: its text, a date, a cost through "99999.99", or a memo on the one
// row left to it.
enum class Shown { Text, Date, Cost, Line };

// A memo as the rest of one row: every line end (CR LF, a lone LF or CR, the memo editor's soft
// break) one blank, the text cut where the list's line ends. A line end printed as stored would
// start a row at column 0 that the page count never counted and that no column heads.
std::string_view oneLine(std::string_view memo, std::size_t room, std::string* out) {
  out->clear();
  for (std::size_t i = 0; i < memo.size() && out->size() < room; ++i) {
    const auto c = static_cast<unsigned char>(memo[i]);
    const bool lfNext = i + 1 < memo.size() && memo[i + 1] == '\n';
    if (c == 0x8D && lfNext) {
      // A soft break stands where the editor wrapped a line, mostly after a blank.
      if (!out->empty() && out->back() != ' ') *out += ' ';
      ++i;
    } else if (c == '\r' || c == '\n') {
      *out += ' ';
      if (c == '\r' && lfNext) ++i;
    } else {
      *out += static_cast<char>(c);
    }
  }
  return *out;
}

struct ListColumn {
  int col;
  std::string_view field;
  Shown shown;
};

// A list's columns with their fields found in the table once, for the whole report.
class ListRow {
 public:
  ListRow(const table::WorkArea& a, std::span<const ListColumn> columns, int lineWidth)
      : lineWidth_(lineWidth),
        dates_(screen::dateSettings()),
        empty_(values::parsePicture("")),
        cost_(values::parsePicture("99999.99")) {
    fields_.reserve(columns.size());
    for (const ListColumn& c : columns) fields_.emplace_back(&c, FieldRef(a, c.field));
    formatted_.resize(columns.size());
    placed_.resize(columns.size());
  }
  // One record's row: the first column on the next row, the others on the same row, written
  // as one piece.
  void print(ReportState& r) const {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      const auto& [c, f] = fields_[i];
      std::string_view t;
      switch (c->shown) {
        case Shown::Text: t = f.text(); break;
        case Shown::Date: t = formatted_[i] = values::formatValue(f.value(), empty_, dates_); break;
        case Shown::Cost:
          t = formatted_[i] = values::formatValue(values::Value(f.value().number()), cost_, dates_);
          break;
        case Shown::Line: t = oneLine(f.text(), std::size_t(std::max(lineWidth_ - c->col, 0)), &formatted_[i]); break;
      }
      placed_[i] = {r.margin + c->col, t};
    }
    nextRowAt(placed_);
  }

 private:
  std::vector<std::pair<const ListColumn*, FieldRef>> fields_;
  int lineWidth_;
  // What pictured() would find for every value, found once.
  values::DateSettings dates_;
  values::Picture empty_, cost_;
  // The texts of the row at hand, kept from record to record.
  mutable std::vector<std::string> formatted_;
  mutable std::vector<print::PlacedText> placed_;
};

// What differs between the two lists.
struct ListKind {
  std::string_view table, procedure;
  const std::array<Order, 3>& orders;
  int lineWidth;  // the widest heading row: the date at its column
  void (*head)(ReportState&);
  std::span<const ListColumn> row;
};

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
  const print::DirectPrint direct(job);
  r.freshSheet = direct.freshSheet();
  table::WorkArea* list = tables.openOrdered(kind.table, order->key, 1);
  if (!list) {
    return;
  }
  r.header1 = std::string(order->title);
  const ListRow row(*list, kind.row, kind.lineWidth);

  print::setPrinterEcho(true);
  print::printLine(r.reset);
  print::printLine(r.setup);
  pageBreak(r);
  kind.head(r);
  while (!list->eof() && !print::printerFailed()) {
    if (r.lineCt > r.maxLines) {
      pageBreak(r);
      kind.head(r);
    }
    row.print(r);
    ++r.lineCt;
    if (!list->skip(1)) break;
  }
  closingRow();
  print::printLine(r.reset);
}

void wideHead(ReportState& r, int width, int dateCol, std::initializer_list<std::string_view> columns) {
  pageTitle(r, width, dateCol);
  lineAt(r, 0, "");
  for (std::string_view row : columns) lineAt(r, 0, row);
  r.lineCt += 4;
}

// The rows of the lists: one record a row.
constexpr ListColumn kSoftwareRow[] = {
    {0, "sys_no", Shown::Text},     {16, "prodname", Shown::Text}, {42, "ptype", Shown::Text},
    {46, "swtype", Shown::Text},    {48, "pversion", Shown::Text}, {55, "dtpurch", Shown::Date},
    {64, "wexpdt", Shown::Date},    {73, "support", Shown::Text},  {89, "regflag", Shown::Text},
    {91, "scost", Shown::Cost},     {100, "dsksize", Shown::Text}, {106, "vendor", Shown::Text},
    {122, "comments", Shown::Line},
};
constexpr ListColumn kHardwareRow[] = {
    {0, "sys_no", Shown::Text},   {16, "ser_no", Shown::Text},  {32, "prodname", Shown::Text},
    {58, "dtype", Shown::Text},   {62, "dtpurch", Shown::Date}, {71, "wexpdt", Shown::Date},
    {80, "support", Shown::Text}, {96, "scost", Shown::Cost},   {105, "vendor", Shown::Text},
    {121, "mfgr", Shown::Text},
};

const ListKind kSoftware{"softwre", "SWRPT", kSoftwareOrders, 150, SWR_HEAD, kSoftwareRow};
const ListKind kHardware{"hardwre", "HWRPT", kHardwareOrders, 136, HWR_HEAD, kHardwareRow};

}  // namespace

PrinterStrings printerStrings(const table::WorkArea& options) {
  std::string setup;
  for (const char* level : {"1", "2", "3"})
    if (options.value(std::string("prnw") + level).number() < 160)
      setup = fieldText(options.value(std::string("prnlev") + level));
  return {print::STOACS(fieldText(options.value("prnreset"))), print::STOACS(setup)};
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
