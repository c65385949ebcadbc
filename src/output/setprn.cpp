// "Set Printer": the maintenance browse of the printer configurations and its two editors.
#include "maint/lookup_screen.h"
#include "output/printer_form.h"
#include "output/printer_setup.h"
#include "screen/edit_copies.h"

namespace kv::output {

void SETPRN() {
  maint::lookup::runBrowse({"SETPRN", "prnlist", "prnlist0", "Set Printer File", "SETPRN.HLP",
                            [](int chosen) { return ESETPRN(chosen); }, {}});
}

bool ESETPRN(int mode, const std::optional<std::string>& code) {
  return editConfiguration(setPrinterForm(), mode != 2, code).has_value();
}

bool FUNPRNLIST(bool add, const values::Value&) {
  return editConfiguration(generatorForm(), add, std::nullopt).value_or(false);
}

int SPRNSC(const screen::EditCopies& edit) {
  drawConfigValues(generatorForm(), edit);
  return 1;
}

}  // namespace kv::output
