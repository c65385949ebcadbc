/*
 * Asks the questions that come between a report's column list and its run, then starts the run.
 * offerToRun takes them in turn: print or not, the subheadings, the index order and, for a report
 * with total columns, the totals mode. The subheadings go into the report and its header record,
 * while the order and mode travel to runReport in RunOptions.
 */
#include "freeform/report_questions.h"

#include "browse/key_select.h"
#include "freeform/generator.h"
#include "freeform/report_run.h"
#include "maint/edit_support.h"
#include "maint/form_draw.h"
#include "screen/draw.h"
#include "screen/editor_settings.h"
#include "screen/field_editor.h"
#include "screen/field_number.h"
#include "screen/pick_list.h"
#include "screen/runtime.h"
#include "screen/settings.h"
#include "screen/window.h"
#include "store/file_access.h"

namespace kv::freeform {

using values::Value;

namespace {

bool printNow() {
  screen::PopArgs ask;
  ask.items = {"Yes", "No"};
  ask.top = 15;
  ask.left = 5;
  ask.title = "Print Report Now?";
  ask.current = Value(true);
  ask.width = 1;
  const Value answer = screen::ZPOP(std::move(ask));
  // Esc counts as No, whatever the list returns.
  return !maint::escaped() && answer.logical();
}

// The two subheading lines, edited as a form and stored with the report.
void editSubheadings(ReportDefinition& report, std::uint32_t headerRec) {
  const int window = screen::ZNEWWINDOW(2, 12, 15, 17, 66);
  screen::sayIn(13, 32, "Optional Subheading", screen::rt().settings.text(screen::slot::MessageColour));
  Value lines[2] = {Value(screen::padRight(report.head1, 50)), Value(screen::padRight(report.head2, 50))};
  for (int i = 0; i < 2; ++i) maint::showText(15 + i, 16, lines[i].text());
  maint::FieldNumberScope fieldNo(1);
  maint::KeyBarScope keyBar(true);
  // The field number drives the form: 1 and 2 select a line, and any other value ends the loop.
  for (;;) {
    const int n = screen::fieldNumber();
    if (n < 1 || n > 2) break;
    screen::GetArgs args;
    args.row = 14 + n;
    args.col = 16;
    args.value = lines[n - 1];
    args.message = n == 1 ? "Enter first line of subheading" : "Enter second line of subheading";
    lines[n - 1] = screen::ZGET(args);
    if (maint::escaped()) break;  // what was typed stays
  }
  screen::ZREVWINDOW(window);
  // The report is updated before its table is opened, so this run carries the new lines even if
  // the record cannot be locked or written.
  report.head1 = screen::trimRight(lines[0].text());
  report.head2 = screen::trimRight(lines[1].text());
  store::ZOF("apireps");
  table::WorkArea* headers = store::area("apireps");
  if (!headers) return;
  (void)headers->goTo(headerRec);
  if (!store::ZRL()) return;
  (void)headers->put("ohead1", lines[0]);
  (void)headers->put("ohead2", lines[1]);
  if (table::Status s = headers->write(); !s) store::reportFailure(s);
}

// The index file the user picks the order with; "" when the table has one order only.
std::string chooseOrder(const FileEntry& entry) {
  if (entry.index.empty()) return {};
  store::OwnerScope owner("ZFREE2KEY");
  // The path serves only to open the table; the area is then found by the bare table name.
  const std::string table = entry.path.empty() ? entry.table : entry.path + "/" + entry.table;
  store::ZOF(table, {entry.index});
  table::WorkArea* area = store::area(entry.table);
  // Without an active order there is nothing to choose from, so the entry's own index is used.
  if (!area || area->order() == 0) return entry.index;
  const bool was = screen::ZKEYON(true);
  int keyNumber = 1;
  Value search;
  browse::FUNCTION10("", keyNumber, search);
  // The earlier key setting is put back before any of the returns below.
  screen::ZKEYON(was);
  area = store::area(entry.table);
  if (!area || area->order() == 0) return entry.index;
  // order() counts from 1 and index() from 0, so order 2 reads index 1. Directory and extension
  // are then cut off: data/names2.idx becomes names2. With no slash, npos + 1 wraps to 0 and the
  // whole name is kept.
  std::string name = area->index(static_cast<std::size_t>(area->order() - 1)).path();
  name = name.substr(name.rfind('/') + 1);
  return name.substr(0, name.rfind('.'));
}

// The totals mode; nullopt when the list is left with Esc.
std::optional<TotalsMode> chooseMode() {
  screen::PopArgs list;
  list.items = {"1. Detail & Totals Only", "2. Detail, Subtotals & Totals", "3. Totals Only"};
  list.top = 14;
  list.left = 4;
  list.title = "Totals:";
  list.current = Value(1);
  list.width = 1;
  // The answer is cast straight to TotalsMode, so the items must stay in the order of the enum
  // values.
  const int chosen = static_cast<int>(screen::ZPOP(std::move(list)).number());
  if (maint::escaped() || chosen < 1 || chosen > 3) return std::nullopt;
  return static_cast<TotalsMode>(chosen);
}

}  // namespace

// report is a copy, so new subheadings do not reach the caller's object. They are already stored
// when the totals list is left with Esc, which cancels only the run.
void offerToRun(const GeneratorSession& session, ReportDefinition report, std::uint32_t headerRec) {
  if (report.columns.empty() || !printNow()) return;
  editSubheadings(report, headerRec);
  RunOptions options;
  options.indexFile = chooseOrder(session.file);
  // Without total columns the question is skipped and options.mode keeps its default.
  if (report.hasTotals()) {
    const std::optional<TotalsMode> mode = chooseMode();
    if (!mode) return;
    options.mode = *mode;
  }
  screen::say(screen::ZMSGLINE(), 2, screen::padRight("Please wait...", 77));
  (void)runReport(report, session.file, options);
}

}  // namespace kv::freeform
