/*
 * Reads the vendor table through a name-ordered index into the entry buffer of a ReportState and
 * prints the buffer as a page each time it holds eighteen entries. Buffering is needed because a
 * printed row pairs one record with the record read nine places later. VENDIR drives the loop,
 * page() adds the heading and the two columns, and a partly filled buffer is printed after the
 * loop.
 */
#include "reports/vendor_directory.h"

#include "print/direct_print.h"
#include "print/output_state.h"
#include "reports/report_tables.h"
#include "screen/draw.h"

namespace kv::reports {

namespace {

// Resetting the entries as well as the count keeps the previous page's vendors out of the unused
// cells of a short last page.
void clearBuffer(ReportState& r) {
  r.vendors.fill(VendorEntry{});
  r.xrow = 0;
}

std::string text(const table::WorkArea& a, std::string_view field) { return fieldText(a.value(field)); }

void fill(VendorEntry& e, const table::WorkArea& v) {
  e.name = text(v, "vendname");
  e.addr1 = text(v, "vaddr1");
  e.addr2 = text(v, "vaddr2");
  e.city = screen::trimRight(text(v, "vcity")) + ", " + text(v, "vstate") + " " + text(v, "vzip");
  e.phone = v.value("vphone").number();
}

std::string phone(double number) { return pictured(values::Value(number), "(999) 999-9999"); }

void page(ReportState& r) {
  pageBreak(r);
  VWR_HEAD(r);
  VWR_DUMP(r);
}

}  // namespace

int M01() {
  VENDIR();
  store::ZCSFILES();
  return 1;
}

void VENDIR() {
  ReportState r;
  r.maxLines = 58;
  r.header1 = "Vendor / Manufacture Directory";
  platform::JobOptions job;
  job.title = r.header1;
  job.plainText = true;
  const print::DirectPrint direct(job);
  r.freshSheet = direct.freshSheet();

  ReportTables tables("VENDIR");
  table::WorkArea* vendor = tables.openOrdered("vendor", "VENDNAME", 1);
  if (!vendor) {
    return;
  }
  print::setPrinterEcho(true);
  pageBreak(r);
  clearBuffer(r);
  while (!vendor->eof() && !print::printerFailed()) {
    fill(r.vendors[static_cast<std::size_t>(r.xrow++)], *vendor);
    // A failed skip leaves before the page test; the entries read so far are still printed after
    // the loop.
    if (!vendor->skip(1)) break;
    if (r.xrow == 18) {
      page(r);
      clearBuffer(r);
    }
  }
  if (r.xrow > 0) page(r);
  closingRow();
}

void VWR_HEAD(ReportState& r) {
  pageTitle(r, 78, 64);
  lineAt(r, 0, std::string(78, '='));
  r.lineCt = 9;
}

void VWR_DUMP(const ReportState& r) {
  for (std::size_t k = 0; k < 9; ++k) {
    const VendorEntry& left = r.vendors[k];
    const VendorEntry& right = r.vendors[k + 9];
    for (auto item : {&VendorEntry::name, &VendorEntry::addr1, &VendorEntry::addr2, &VendorEntry::city}) {
      lineAt(r, 0, left.*item);
      sameRowAt(r, 38, "|");
      sameRowAt(r, 40, right.*item);
    }
    // Without a left phone a blank row is still started, because the bar and the right-hand phone
    // are placed on that same row.
    if (left.phone != 0) {
      lineAt(r, 0, "Phone:");
      sameRowAt(r, 7, phone(left.phone));
    } else {
      lineAt(r, 0, "");
    }
    sameRowAt(r, 38, "|");
    if (right.phone != 0) {
      sameRowAt(r, 40, "Phone:");
      sameRowAt(r, 47, phone(right.phone));
    }
    lineAt(r, 0, std::string(78, '='));
    sameRowAt(r, 38, "+");
  }
}

}  // namespace kv::reports
