// The screens' questions before a report runs (the second half of ZFREE2): whether to print it
// now, its subheadings (stored with the report), the order of its table and the totals mode.
#pragma once

#include <cstdint>

#include "freeform/definition.h"
#include "freeform/generator.h"

namespace kv::freeform {

// Asks and runs the report whose header is record headerRec of the open apireps. Nothing
// happens for a report without columns.
void offerToRun(const GeneratorSession& session, ReportDefinition report, std::uint32_t headerRec);

}  // namespace kv::freeform
