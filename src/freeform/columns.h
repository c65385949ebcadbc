// The columns of a free-form report: their list, each column's form with its limits and totals,
// and the offer to run the report when the list is left.
#pragma once

#include <string_view>

#include "freeform/generator.h"

namespace kv::freeform {

// The list of columns of a report, then the offer to run it; key: program id + identity. 1.
int ZFREE2(GeneratorSession& session, std::string_view key);

}  // namespace kv::freeform
