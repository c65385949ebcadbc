// Identities for stored report definitions: the creation date and time as "YYYYMMDDHH:MM:SS"
// (16 characters), made unique within one field of a table. When a record (not deleted) already
// holds the identity, the time is moved on by one second (over midnight into the next day) until
// no record holds it, so two definitions made within one second still get different identities.
#pragma once

#include <string>
#include <string_view>

#include "table/status.h"
#include "table/work_area.h"
#include "values/date.h"

namespace kv::table {

// "YYYYMMDDHH:MM:SS" for date and the second of that day (0..86399).
std::string identityText(values::Date date, int secondOfDay);

// The identity for date/secondOfDay, moved on as above until no visible record of area holds it
// in field (compared on the identity's 16 characters). Invalid for an unknown field or a blank
// date; reading errors as they come.
Status uniqueIdentity(WorkArea& area, std::string_view field, values::Date date, int secondOfDay, std::string* out);

}  // namespace kv::table
