/*
 * Finds a free date and time identity by collecting the ones in use with a single scan, so that
 * stepping on second by second needs no further reading of the table.
 */
#include "table/identity.h"

#include <cstdio>
#include <set>

namespace kv::table {

std::string identityText(values::Date date, int secondOfDay) {
  values::Ymd ymd = date.ymd();
  char buf[32];
  // Second 3725 gives 01:02:05, from 3725 / 3600 = 1, 62 % 60 = 2 and 3725 % 60 = 5.
  std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d:%02d:%02d", ymd.year, ymd.month, ymd.day, secondOfDay / 3600,
                secondOfDay / 60 % 60, secondOfDay % 60);
  return buf;
}

Status uniqueIdentity(WorkArea& area, std::string_view field, values::Date date, int secondOfDay, std::string* out) {
  if (date.blank()) return Status::invalid("an identity needs a date");
  if (secondOfDay < 0 || secondOfDay >= 86400) return Status::invalid("an identity needs a time of day");
  int index = area.fieldIndex(field);
  if (index < 0) return Status::invalid(area.alias() + ": no field " + std::string(field));
  std::string name = area.fields()[static_cast<std::size_t>(index)].name;
  std::set<std::string> taken;
  Status s = area.scanVisible([&](std::uint32_t, const values::FieldSource& record) {
    auto v = record.field(name);
    // A C field wider than 16 comes back with its padding, which this cut removes before the
    // comparison.
    if (v && v->isText()) taken.insert(v->text().substr(0, 16));
    return true;
  });
  if (!s) return s;
  std::string id = identityText(date, secondOfDay);
  while (taken.count(id)) {
    // Second 86399 is 23:59:59; the next step is 00:00:00 of the following day.
    if (++secondOfDay == 86400) {
      secondOfDay = 0;
      date = date.plusDays(1);
    }
    id = identityText(date, secondOfDay);
  }
  *out = id;
  return Status::success();
}

}  // namespace kv::table
