// "Set Printer": the maintenance browse of the printer configurations and its two editors.
#include "output/setprn.h"

#include <string>
#include <vector>

#include "maint/form_draw.h"
#include "maint/lookup_screen.h"
#include "output/printer_form.h"
#include "screen/draw.h"
#include "screen/edit_copies.h"
#include "store/file_access.h"
#include "table/field.h"
#include "values/text_case.h"

namespace kv::output {

using maint::EditMode;
using maint::EditOutcome;

namespace {

// How many stored reports of the generator print through the configuration. Their table stays
// open with the list's until "Set Printer" ends.
int reportsUsing(const std::string& pcno) {
  int n = 0;
  store::ZOF("apireps");
  if (table::WorkArea* headers = store::area("apireps")) {
    const std::uint32_t rec = headers->recno();
    const std::string wanted = values::upperAscii(pcno);
    (void)headers->scanVisible([&](std::uint32_t, const values::FieldSource& r) {
      const auto p = r.field("PCNO");
      if (p && p->isText() && values::upperAscii(screen::trimRight(p->text())) == wanted) ++n;
      return true;
    });
    (void)headers->goTo(rec);
  }
  return n;
}

// A configuration that stored reports print through is deleted only after a question that says
// so: those reports cannot run until each is given another one.
bool deleteConfiguration() {
  table::WorkArea* list = store::area("prnlist");
  if (!list || list->eof()) return true;
  const values::Value id = list->value("pcno");
  const std::string pcno = screen::trimRight(id.isText() ? id.text() : std::string());
  const int used = pcno.empty() ? 0 : reportsUsing(pcno);
  store::ZOF("prnlist");
  std::string question;
  if (used > 0)
    question = std::to_string(used) + (used == 1 ? " stored report prints" : " stored reports print") + " through " +
               pcno + ". Delete it anyway?";
  (void)store::ZDELETE(values::Value(), question);
  return true;
}

}  // namespace

void SETPRN() {
  maint::lookup::runBrowse(
      setPrinterTable(), [](EditMode mode) { return ESETPRN(mode); }, deleteConfiguration);
}

bool ESETPRN(EditMode mode, const std::optional<std::string>& code) {
  // The identifier field takes capitals only: one given as typed elsewhere ("lsr" at F6) is
  // stored as the field shows it.
  const std::optional<std::string> id = code ? std::optional(values::upperAscii(*code)) : std::nullopt;
  return maint::lookup::runEdit(setPrinterTable(), setPrinterForm(), mode, id) != EditOutcome::NotShown;
}

// Stricter than ESETPRN: an editor that was shown but wrote nothing gives false here.
bool FUNPRNLIST(bool add, const values::Value&) {
  const EditMode mode = add ? EditMode::Add : EditMode::Change;
  return maint::lookup::runEdit(generatorTable(), generatorForm(), mode, std::nullopt) == EditOutcome::Written;
}

// Uses the same form as FUNPRNLIST, so a change to generatorForm() shows in both.
int SPRNSC(const screen::EditCopies& edit) {
  maint::drawFormText(generatorForm(), edit);
  return 1;
}

}  // namespace kv::output
