// The columns of a free-form report: their list, each column's form with its limits and totals,
// and the offer to run the report when the list is left.
#pragma once

#include <string>
#include <string_view>

#include "freeform/generator.h"
#include "table/work_area.h"

namespace kv::freeform {

// The list of columns of a report, then the offer to run it; key: program id + identity. 1.
int ZFREE2(GeneratorSession& session, std::string_view key);

// Writes each column of report identity its place in the report (its "order" field), all of them
// as one change of the table or none; columns is the open repspec table.
void numberColumns(table::WorkArea& columns, const std::string& identity);

}  // namespace kv::freeform
