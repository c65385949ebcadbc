// Bringing a data directory to the catalogue's structures: KOVAC creates what is missing,
// upgrades what exists (ZUPSTRUC, upgrade.h), rewrites the report generator's description of this
// program, seeds a new printer table and a new options table, and ends with the full
// reorganisation (FSORT), which rebuilds every index file.
//
// Every rewrite of an existing table builds the new table beside the old one and moves it into
// place with the engine's journalled replacement, so a crash or a full disk at any moment leaves
// either the old table or the new one, complete.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "table/field.h"
#include "values/value.h"

namespace kv::store {

// The whole creation and upgrade; asks nothing, leaves no table open; returns 1.
int KOVAC();

// Appends one field record to the structure description table open in the current area.
void ZAPPENDF(std::string_view name, std::string_view type, int width, const values::Value& decimals = {});
// ZAPPENDF for every field, in order: the description of that field list.
void appendDescription(const table::FieldList& fields);
// Appends one record to the open filespec table.
void ZRWRITE(std::string_view program, std::string_view filename, std::string_view fieldName,
             std::string_view fieldType, int fieldLen, int fieldDec, std::string_view phrase, std::string_view title,
             std::string_view fieldmask, std::string_view fieldexp, int phrasel);

// The fields a structure description table describes; false (reported) when it cannot be read.
bool readDescription(std::string_view description, table::FieldList* out);
// Creates a table (".dbf", and ".dbt" when a field is M) from field descriptors, replacing the
// files of that name; a failed creation leaves no half-made file. False when reported.
bool createTable(std::string_view name, const table::FieldList& fields);

}  // namespace kv::store
