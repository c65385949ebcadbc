// "System Parameters" (OPTION): the one options record, locked while the screen is open. F6
// opens it in the middle of any screen, so it puts back everything it covered: the screen, the
// cursor and its shape, the field number and the key bar of the screen it interrupted.
//
// The printer copied into options (reset and setup strings, widths) does not follow later
// changes of its configuration; it is refreshed only when a printer is picked here again.
#include "output/options_screen.h"

#include "maint/form.h"
#include "maint/form_draw.h"
#include "output/setprn.h"
#include "screen/draw.h"
#include "screen/edit_copies.h"
#include "screen/interrupted_screen.h"
#include "screen/runtime.h"
#include "screen/settings.h"
#include "store/file_access.h"

namespace kv::output {

using maint::Form;
using maint::FormField;
namespace slot = screen::slot;

namespace {

// A field with its label on its row; the field pick marks every field on the window's border.
FormField& addField(Form& form, int row, std::string label, std::string name, std::string prompt, std::string help) {
  form.labels.push_back({row, 7, std::move(label)});
  FormField& f =
      form.fields.emplace_back(maint::dataField(std::move(name), row, 21, "", std::move(prompt), std::move(help)));
  f.markCol = 4;
  return f;
}

// The printer identifier is looked up silently in the configurations; a printer not on file may
// be added through the configuration editor, a chosen one gives its description and its reset
// and setup strings and widths.
Form buildOptionsForm() {
  Form form{.style = 2,
            .top = 3,
            .left = 5,
            .bottom = 13,
            .right = 74,
            .lineRows = {5, 10},
            .labels = {{4, 31, "System Parameters"}}};
  addField(form, 6, "Name........", "Z_NAME", "Enter your name", "Z_NAME.HLP");
  addField(form, 7, "Address.....", "Z_ADDR", "Enter your street address", "Z_ADDR.HLP");
  addField(form, 8, "City, St ZIP", "Z_CITY", "Enter your City, State and ZIP code", "Z_CITY.HLP");
  addField(form, 9, "Phone.......", "Z_PHONE", "Enter your Home Phone number", "Z_PHONE.HLP");
  addField(form, 11, "Printer Id..", "PCNO", "Enter Printer ID or press enter for a list", "PCNO.HLP").lookup =
      maint::FormLookup{.table = "prnlist",
                        .index = "prnlist0",
                        .title = "Set Printer File",
                        .help = "OPTIONS.HLP",
                        .codeField = "pcno",
                        .addCode = &ESETPRN,
                        .copies = {"PRNNAME", "PRNRESET", "PRNLEV1", "PRNLEV2", "PRNLEV3", "PRNW1", "PRNW2", "PRNW3"},
                        .silent = true};
  addField(form, 12, "Desc........", "PRNNAME", "Printer name", "PRNNAME.HLP");
  return form;
}

const Form& optionsForm() {
  static const Form form = buildOptionsForm();
  return form;
}

}  // namespace

void VOPTIONS(screen::EditCopies& edit, screen::EditCopies& asRead) {
  table::WorkArea* options = store::area("options");
  if (!options) return;
  maint::FormSession s(optionsForm(), maint::EditMode::Change, "options");
  maint::loadSession(s, *options);
  edit = std::move(s.edit);
  asRead = std::move(s.asRead);
}

int SOPTION(bool redraw, const screen::EditCopies& edit, int window) {
  return maint::drawForm(optionsForm(), edit, redraw, window);
}

int OPTION() {
  screen::InterruptedScreen interrupted;
  screen::HelpContextScope context("OPTION");
  store::OwnerScope owner("OPTION");
  store::ZOF("options");
  table::WorkArea* options = store::area("options");
  if (!options || !options->goTo(1) || options->eof()) return 1;
  store::ZOF("prnlist", {"prnlist0"});  // the printer lookup's table, open while the screen is
  (void)maint::editRecord(optionsForm(), maint::EditMode::Change, "options");
  return 1;
}

}  // namespace kv::output
