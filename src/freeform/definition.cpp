/*
 * Reads records of the generator's tables into plain structs and builds the keys that tie them
 * together. The record readers take whatever record the work area stands on and fetch its fields
 * through two small helpers, so a field of an unexpected type becomes empty or 0 instead of
 * stopping the read. readColumns uses the program id and identity as a key prefix and hands each
 * matching record to columnFromRecord, while newIdentity makes such identities from the clock.
 */
#include "freeform/definition.h"

#include <cstdio>

#include "screen/draw.h"
#include "screen/settings.h"
#include "table/field.h"

namespace kv::freeform {

namespace {

std::string textOf(const table::WorkArea& a, const std::string& field) {
  const values::Value v = a.value(field);
  return v.isText() ? screen::trimRight(v.text()) : std::string();
}

int numberOf(const table::WorkArea& a, const std::string& field) {
  const values::Value v = a.value(field);
  return v.isNumber() ? static_cast<int>(v.number()) : 0;
}

}  // namespace

bool ReportDefinition::hasTotals() const {
  for (const ColumnSpec& c : columns)
    if (c.isTotal()) return true;
  return false;
}

std::string programKey() {
  const values::Value id = screen::ZWINSTATIC(screen::slot::AppId);
  return screen::padRight(id.isText() ? id.text() : std::string(), 8);
}

FileEntry fileFromRecord(const table::WorkArea& a) {
  FileEntry e;
  e.table = textOf(a, "filename");
  e.path = screen::trim(textOf(a, "path"));
  e.title = screen::trim(textOf(a, "title"));
  e.index = screen::trim(textOf(a, "findex1"));
  // A blank table name drops the whole entry, so with only file1 and file3 filled, related holds
  // two entries and their positions no longer equal the field numbers.
  for (int i = 1; i <= 5; ++i) {
    const std::string n = std::to_string(i);
    RelatedTable r{screen::trim(textOf(a, "file" + n)), screen::trim(textOf(a, "index" + n)),
                   screen::trim(textOf(a, "relate" + n))};
    if (!r.table.empty()) e.related.push_back(std::move(r));
  }
  return e;
}

ColumnSpec columnFromRecord(const table::WorkArea& a) {
  ColumnSpec c;
  c.fieldName = textOf(a, "field_name");
  c.type = table::upperAscii(textOf(a, "field_type"));
  c.title = textOf(a, "title");
  c.phrase = textOf(a, "phrase");
  c.fieldExp = textOf(a, "fieldexp");
  c.mask = textOf(a, "fieldmask");
  c.length = numberOf(a, "field_len");
  c.decimals = numberOf(a, "field_dec");
  c.width = numberOf(a, "phrasel");
  c.lower = textOf(a, "lowerlimit");
  c.upper = textOf(a, "upperlimit");
  c.totalFlag = textOf(a, "total");
  c.total = table::upperAscii(c.totalFlag) == "Y";
  return c;
}

ReportDefinition headerFromRecord(const table::WorkArea& a) {
  ReportDefinition d;
  d.table = textOf(a, "filename");
  d.title = textOf(a, "title");
  d.identity = textOf(a, "identity");
  d.pcno = textOf(a, "pcno");
  d.head1 = textOf(a, "ohead1");
  d.head2 = textOf(a, "ohead2");
  return d;
}

std::vector<ColumnSpec> readColumns(table::WorkArea& repspec, const std::string& identity) {
  std::vector<ColumnSpec> columns;
  // The fixed 8-character program id keeps the identity at the same place in the key. identity
  // must come without trailing blanks, since it is compared with a trimmed field below.
  const std::string key = table::upperAscii(programKey() + identity);
  if (!repspec.seek(key)) return columns;
  while (repspec.found() && !repspec.eof()) {
    std::string k;
    // Relies on the controlling order: matching keys stand together, so the first key without the
    // prefix ends the walk.
    if (!repspec.currentKey(repspec.order(), &k) || k.compare(0, key.size(), key) != 0) break;
    // Another program's identity could begin with this one's; the whole field must match.
    if (textOf(repspec, "identity") == identity) columns.push_back(columnFromRecord(repspec));
    if (!repspec.skip(1)) break;
  }
  return columns;
}

std::string newIdentity(const platform::Clock& clock, const std::function<bool(const std::string&)>& taken) {
  const platform::LocalDate today = clock.today();
  values::Date day = values::Date::fromYmd(today.year, today.month, today.day).value_or(values::Date{});
  int t = static_cast<int>(clock.secondsSinceMidnight());
  for (;;) {
    // Trying later seconds can run past midnight: after 2024013123:59:59 t becomes 86400, which
    // turns into 0 on the next day and gives 2024020100:00:00.
    if (t >= 86400) {
      t -= 86400;
      day = day.plusDays(1);
    }
    const values::Ymd ymd = day.ymd();
    char text[40];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d:%02d:%02d", ymd.year, ymd.month, ymd.day, t / 3600,
                  (t / 60) % 60, t % 60);
    if (!taken(text)) return text;
    ++t;
  }
}

}  // namespace kv::freeform
