// The list of columns of a report (the first half of ZFREE2): adding a field of the table's
// dictionary that the report does not show yet, deleting a column, and the limits form.
#include "freeform/columns.h"

#include <optional>

#include <set>

#include "browse/browse.h"
#include "freeform/generator.h"
#include "freeform/limits.h"
#include "freeform/report_questions.h"
#include "maint/edit_support.h"
#include "maint/form_draw.h"
#include "screen/alerts.h"
#include "screen/draw.h"
#include "screen/field_editor.h"
#include "screen/field_number.h"
#include "screen/message_box.h"
#include "screen/runtime.h"
#include "screen/settings.h"
#include "screen/window.h"
#include "store/file_access.h"
#include "store/store_runtime.h"
#include "table/field.h"
#include "values/date_format.h"

namespace kv::freeform {

using values::Value;

namespace {

// Each name must exist in both tables: addColumn reads it from filespec and puts it under the same
// name into repspec.
const char* const kCopied[] = {"field_name", "field_type", "field_len", "field_dec", "title",
                               "phrase",     "phrasel",    "fieldexp",  "fieldmask"};

// Trailing blanks are cut, as in addColumn's filter, so that the same phrase compares equal in
// both places. A value that is not text gives an empty phrase.
std::string phraseOf(const table::WorkArea& a) {
  const Value v = a.value("phrase");
  return screen::trimRight(v.isText() ? v.text() : std::string());
}

// Offers the dictionary fields of the table whose phrase the report does not use yet; a single
// one is taken at once, none adds nothing.
void addColumn(const GeneratorSession& session, const std::string& identity, std::set<std::string>& used) {
  store::ZOF("filespec");
  table::WorkArea* fields = store::area("filespec");
  if (!fields) return;
  fields->setFilter([&used](const values::FieldSource& r) {
    const auto phrase = r.field("PHRASE");
    return !phrase || !used.count(screen::trimRight(phrase->text()));
  });
  const std::string limit = table::upperAscii(programKey() + screen::padRight(session.file.table, 8));
  int level = 0;
  browse::ZBROWSE(level, "List of Fields", "", 8, 7, 30, limit, Value(std::string()), "FREEFLD.HLP", Value("N"));
  fields = store::area("filespec");
  if (!fields) return;
  const bool chosen = !fields->eof();
  fields->setFilter({});
  if (!chosen) return;
  std::vector<std::pair<std::string, Value>> copy;
  for (const char* name : kCopied) copy.emplace_back(name, fields->value(name));
  const std::string phrase = phraseOf(*fields);

  store::ZOF("repspec");
  table::WorkArea* columns = store::area("repspec");
  if (!columns || !store::ZAPPEND()) return;
  (void)columns->put("program", Value(programKey()));
  (void)columns->put("filename", Value(session.file.table));
  (void)columns->put("identity", Value(identity));
  for (const auto& [name, value] : copy) (void)columns->put(name, value);
  if (table::Status s = columns->write(); !s) store::reportFailure(s);
  (void)columns->unlockRecord();
  used.insert(phrase);
}

// The limits form of the current column.
void editLimits() {
  store::ZOF("repspec");
  table::WorkArea* columns = store::area("repspec");
  if (!columns || columns->eof()) return;
  const ColumnSpec column = columnFromRecord(*columns);
  // Kept so that the same column can be found again once the form is closed.
  const std::uint32_t rec = columns->recno();
  const values::DateSettings& dates = store::engine().dates();
  const bool numeric = column.type == "N";
  // The entry is at most 30 wide, however long the column is, and the window's right edge follows
  // it.
  const int w = std::min(column.length, 30);
  // The type of the value decides what is edited: a date, a logical or text. Numbers are edited as
  // text too, which is why they need the validation below. A length of zero still gives one blank.
  auto blank = [&]() -> Value {
    if (column.type == "D") return Value(values::Date{});
    if (column.type == "L") return Value(false);
    return Value(std::string(static_cast<std::size_t>(std::max(w, 1)), ' '));
  };
  Value lower = blank(), upper = blank();
  Value total(screen::padRight(column.totalFlag, 1));

  // A numeric column gets one more row, for the Total line.
  const int window = screen::ZNEWWINDOW(2, 14, 20, numeric ? 19 : 18, 35 + w);
  const std::string& message = screen::rt().settings.text(screen::slot::MessageColour);
  screen::sayIn(15, 21, "Lower Limit:", message);
  screen::sayIn(16, 21, "Upper Limit:", message);
  if (numeric) screen::sayIn(17, 21, "Total?     : " + screen::padRight(column.totalFlag, 1), message);

  // APINONO answering true means the entry is refused, with the result of ZERRORBEEP returned as
  // the verdict.
  auto number = [](const Value& v) {
    if (!APINONO(v.isText() ? v.text() : std::string())) return true;
    return screen::ZERRORBEEP("Your entry must be a number");
  };
  maint::FieldNumberScope fieldNo(1);
  maint::KeyBarScope keyBar(true);
  const int count = numeric ? 3 : 2;
  bool cancelled = false;
  for (;;) {
    // The loop does not step through the fields itself. The shared field number is read afresh on
    // each pass, so movement during an entry decides which field comes next.
    const int n = screen::fieldNumber();
    // Leaving the form at either end, above the first field or below the last, counts as done, but
    // only with the limits in order; otherwise it starts again at field 1.
    if (n < 1 || n > count) {
      if (limitsInOrder(column, lower, upper)) break;
      screen::ZDIALOGBOX("UPPER limit is LESS THAN LOWER limit");
      screen::setFieldNumber(1);
      continue;
    }
    screen::GetArgs args;
    // Fields 1 to 3 land on rows 15 to 17, beside the labels drawn above.
    args.row = 14 + n;
    args.col = n == 3 ? 34 : 33;
    args.picture = "@!";
    args.colour = screen::rt().settings.text(screen::slot::StandardColour);
    if (n == 1) {
      args.value = lower;
      args.message = "Enter LOWER limit to print";
      if (numeric) args.validation = number;
      lower = screen::ZGET(args);
    } else if (n == 2) {
      args.value = upper;
      args.message = "Enter UPPER limit to print";
      if (numeric) args.validation = number;
      upper = screen::ZGET(args);
    } else {
      args.value = total;
      args.message = "Would you like a TOTAL to print for this title? (Y/N)";
      args.validation = [](const Value& v) { return v.text() == "Y" || v.text() == "N"; };
      total = screen::ZGET(args);
    }
    // Esc leaves the form and keeps the column as it was.
    if (maint::escaped()) {
      cancelled = true;
      break;
    }
  }
  // Stands before the test for cancelling, so the window is taken down on both ways out.
  screen::ZREVWINDOW(window);
  if (cancelled) return;

  store::ZOF("repspec");
  (void)columns->goTo(rec);
  // The record is locked only now, not while the user types. Without the lock the entries are
  // dropped and the column stays unchanged.
  if (!store::ZRL()) return;
  if (numeric) (void)columns->put("total", total);
  const StoredLimits stored = limitsToStore(column, lower, upper, dates);
  (void)columns->put("lowerlimit", Value(stored.lower));
  (void)columns->put("upperlimit", Value(stored.upper));
  if (table::Status s = columns->write(); !s) store::reportFailure(s);
  (void)columns->unlockRecord();
}

}  // namespace

// Each column's place in the report, kept in its "order" field for the list to show: the
// columns are read in the order they were added, so a column's place changes when one before it
// is deleted, and reports stored before the places were kept hold 0 there. Only a place that
// changed is written, under the column's lock; the list stays on the column it was on. The places
// change together, as one change of the table (store::OneChange): never half of them.
void numberColumns(table::WorkArea& columns, const std::string& identity) {
  const std::uint32_t current = columns.recno();
  const std::string key = table::upperAscii(programKey() + identity);
  std::optional<store::OneChange> change;  // begun at the first place that changes
  int place = 0;
  for (bool on = columns.seek(key) && columns.found(); on && !columns.eof(); on = static_cast<bool>(columns.skip(1))) {
    std::string k;
    if (!columns.currentKey(columns.order(), &k) || k.compare(0, key.size(), key) != 0) break;
    if (screen::trimRight(columns.value("identity").text()) != screen::trimRight(identity)) continue;
    ++place;
    if (static_cast<int>(columns.value("order").number()) == place) continue;
    if (!change) {
      change.emplace(columns);
      if (!change->began()) break;
    }
    if (!store::ZRL(columns)) continue;
    (void)columns.put("order", Value(static_cast<double>(place)));
    if (table::Status s = columns.write(); !s) store::reportFailure(s);
    (void)columns.unlockRecord();
  }
  if (change && change->began()) (void)change->commit();
  (void)columns.goTo(current);
}

int ZFREE2(GeneratorSession& session, std::string_view key) {
  store::ZOF("apireps");
  table::WorkArea* headers = store::area("apireps");
  if (!headers || headers->eof()) return 1;
  // The header stays locked while the report is open, so that no other station changes it.
  if (!store::ZRL()) return 1;
  ReportDefinition report = headerFromRecord(*headers);
  const std::uint32_t headerRec = headers->recno();
  {
    store::OwnerScope owner("ZFREE2");
    store::ZOF("repspec", {"repspec"});
    store::ZOF("filespec", {"filespec"});
    table::WorkArea* columns = store::area("repspec");
    if (columns && store::area("filespec")) {
      std::set<std::string> used;
      for (const ColumnSpec& c : readColumns(*columns, report.identity)) used.insert(c.phrase);
      const std::string limit = table::upperAscii(std::string(key));
      // Reading the columns left the area past them; a browse that starts at the end of the
      // file takes the report for empty and offers a new column at once.
      (void)columns->seek(limit);
      const std::string title = "Field Definitions for Report " + screen::trim(report.title);
      numberColumns(*columns, report.identity);
      (void)columns->seek(limit);
      int level = 0;
      for (;;) {
        store::ZOF("repspec");
        const int code = browse::ZBROWSE(level, title, "AED", 8, 6, 1, limit, Value(std::string()), "FREECOL.HLP");
        if (code == browse::code::Leave) break;
        columns = store::area("repspec");
        if (!columns) break;
        if (code == browse::code::Delete) {
          const std::string phrase = phraseOf(*columns);
          if (store::ZDELETE()) {
            session.deleted = true;
            used.erase(phrase);
          }
        } else if (code == browse::code::Add) {
          addColumn(session, report.identity, used);
        } else if (code == browse::code::Change) {
          editLimits();
        }
        maint::restoreOrder("repspec", {"repspec"});
        if (code == browse::code::Delete || code == browse::code::Add)
          if (table::WorkArea* a = store::area("repspec")) numberColumns(*a, report.identity);
      }
      report.columns = readColumns(*columns, report.identity);
    }
  }
  offerToRun(session, report, headerRec);
  store::ZOF("apireps");
  if (table::WorkArea* h = store::area("apireps")) {
    (void)h->goTo(headerRec);
    (void)h->unlockRecord();
  }
  return 1;
}

}  // namespace kv::freeform
