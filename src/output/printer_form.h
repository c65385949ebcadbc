// The two printer configuration editors (ESETPRN of "Set Printer", FUNPRNLIST of the report
// generator) edit the same table and differ only in data: window, labels, positions, prompts,
// markers and help ids, and the duplicate check of the generator's editor. These are their
// forms and the code tables they are run over (lookup::runEdit).
#pragma once

#include "maint/form.h"
#include "maint/lookup_screen.h"

namespace kv::output {

const maint::Form& setPrinterForm();  // ESETPRN
const maint::Form& generatorForm();   // FUNPRNLIST, drawn again by SPRNSC

const maint::lookup::CodeTable& setPrinterTable();  // the "Set Printer" browse and ESETPRN
const maint::lookup::CodeTable& generatorTable();   // FUNPRNLIST, which has no browse of its own

}  // namespace kv::output
