// "Set Printer": the maintenance browse of the printer configurations and its two editors.
#include "output/setprn.h"

#include "maint/form_draw.h"
#include "maint/lookup_screen.h"
#include "output/printer_form.h"
#include "screen/edit_copies.h"
#include "screen/text_case.h"

namespace kv::output {

using maint::EditMode;
using maint::EditOutcome;

void SETPRN() {
  maint::lookup::runBrowse(setPrinterTable(), [](EditMode mode) { return ESETPRN(mode); });
}

bool ESETPRN(EditMode mode, const std::optional<std::string>& code) {
  // The identifier field takes capitals only: one given as typed elsewhere ("lsr" at F6) is
  // stored as the field shows it.
  const std::optional<std::string> id = code ? std::optional(screen::upperCase(*code)) : std::nullopt;
  return maint::lookup::runEdit(setPrinterTable(), setPrinterForm(), mode, id) != EditOutcome::NotShown;
}

bool FUNPRNLIST(bool add, const values::Value&) {
  const EditMode mode = add ? EditMode::Add : EditMode::Change;
  return maint::lookup::runEdit(generatorTable(), generatorForm(), mode, std::nullopt) == EditOutcome::Written;
}

int SPRNSC(const screen::EditCopies& edit) {
  maint::drawFormText(generatorForm(), edit);
  return 1;
}

}  // namespace kv::output
