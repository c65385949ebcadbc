// "System Parameters" (OPTION): the one options record, locked while the screen is open. F6
// opens it in the middle of any screen, so it puts back everything it covered: the screen, the
// cursor and its shape, the field number and the key bar of the screen it interrupted.
//
// The printer copied into options (reset and setup strings, widths) does not follow later
// changes of its configuration; it is refreshed only when a printer is picked here again.
#include <array>

#include "browse/browse.h"
#include "maint/edit_support.h"
#include "maint/form_draw.h"
#include "output/printer_setup.h"
#include "platform/keys.h"
#include "screen/alerts.h"
#include "screen/draw.h"
#include "screen/edit_copies.h"
#include "screen/field_editor.h"
#include "screen/field_number.h"
#include "screen/form_keys.h"
#include "screen/pick_list.h"
#include "screen/runtime.h"
#include "screen/settings.h"
#include "screen/window.h"
#include "store/file_access.h"

namespace kv::output {

using values::Value;
namespace slot = screen::slot;

namespace {

struct OptionField {
  const char* name;
  int row;
  const char* label;
  const char* prompt;
  const char* help;
};

constexpr int kValueCol = 21, kPrinterField = 5;
constexpr std::array<OptionField, 6> kFields = {{
    {"Z_NAME", 6, "Name........", "Enter your name", "Z_NAME.HLP"},
    {"Z_ADDR", 7, "Address.....", "Enter your street address", "Z_ADDR.HLP"},
    {"Z_CITY", 8, "City, St ZIP", "Enter your City, State and ZIP code", "Z_CITY.HLP"},
    {"Z_PHONE", 9, "Phone.......", "Enter your Home Phone number", "Z_PHONE.HLP"},
    {"PCNO", 11, "Printer Id..", "Enter Printer ID or press enter for a list", "PCNO.HLP"},
    {"PRNNAME", 12, "Desc........", "Printer name", "PRNNAME.HLP"},
}};

// The printer data a pick copies from the configuration into options.
constexpr std::array<const char*, 7> kCopied = {"PRNRESET", "PRNLEV1", "PRNLEV2", "PRNLEV3", "PRNW1", "PRNW2", "PRNW3"};

const Value& copyOf(const screen::EditCopies& c, std::string_view name) {
  static const Value none;
  const Value* v = c.find(name);
  return v ? *v : none;
}

// What F6 interrupted, put back on every way out.
class Interrupted {
 public:
  Interrupted()
      : screen_(screen::buffer().save(0, 0, platform::kRows - 1, platform::kCols - 1)),
        row_(screen::buffer().cursorRow()),
        col_(screen::buffer().cursorCol()),
        shape_(screen::cursorShape()),
        help_(screen::ZWINSTATIC(slot::HelpContext, Value("OPTION"))) {}
  ~Interrupted() {
    screen::ZWINSTATIC(slot::HelpContext, help_);
    screen::buffer().restore(0, 0, platform::kRows - 1, platform::kCols - 1, screen_);
    screen::setCursor(row_, col_);
    screen::setCursorShape(shape_);
    screen::console().show();
  }
  Interrupted(const Interrupted&) = delete;
  Interrupted& operator=(const Interrupted&) = delete;

 private:
  std::string screen_;
  int row_, col_;
  platform::CursorShape shape_;
  Value help_;
};

// Alert tones, then Yes/No.
bool askToAdd() {
  screen::ZALERT();
  maint::KeyBarScope noBar(false);
  screen::PopArgs ask;
  ask.items = {"Yes", "No"};
  ask.top = 15;
  ask.left = 5;
  ask.title = "Not on file. Add it?";
  ask.current = Value(true);
  ask.escapable = false;
  ask.width = 1;
  ask.keepForm = true;
  return screen::ZPOP(std::move(ask)).logical();
}

void showOption(const screen::EditCopies& edit, int n) {
  const OptionField& f = kFields[static_cast<std::size_t>(n - 1)];
  maint::showValue(f.row, kValueCol, copyOf(edit, f.name));
}

// After the printer identifier: the silent lookup in prnlist, the offer to add a missing one,
// or the chosen configuration's data copied.
void lookUpPrinter(screen::EditCopies& edit, const screen::EditCopies& asRead, int window) {
  const Value typed = copyOf(edit, "PCNO");
  store::ZOF("prnlist", {"prnlist0"});
  int level = 0;
  browse::ZBROWSE(level, "Set Printer File", "", 8, 6, 3, "", typed, "OPTIONS.HLP", Value("N"));
  const bool exact = screen::ZWINSTATIC(slot::ExactMatch).logical();
  const bool cancelled = maint::escaped();
  table::WorkArea* printers = store::area("prnlist");
  const bool atEnd = !printers || printers->eof();
  const std::string text = screen::trimRight(typed.isText() ? typed.text() : std::string());
  if (cancelled && (exact || text.empty())) return;
  if (atEnd && !exact) {
    if (askToAdd()) {
      ESETPRN(1, text);
      SOPTION(true, edit, window);
    } else {
      edit.set("PCNO", copyOf(asRead, "PCNO"));
      showOption(edit, kPrinterField);
    }
    screen::console().clearKeys();
    return;
  }
  if (!printers || printers->eof()) return;
  const Value id = printers->value("pcno");
  edit.set("PCNO", Value(screen::padRight(id.isText() ? id.text() : std::string(), 4)));
  edit.set("PRNNAME", printers->value("prnname"));
  for (const char* name : kCopied) edit.set(name, printers->value(name));
  showOption(edit, kPrinterField);
  showOption(edit, kPrinterField + 1);
}

}  // namespace

void VOPTIONS(screen::EditCopies& edit, screen::EditCopies& asRead) {
  table::WorkArea* options = store::area("options");
  if (!options) return;
  edit = {};
  asRead = {};
  maint::loadCopies(*options, false, edit, &asRead);
}

int SOPTION(bool redraw, const screen::EditCopies& edit, int window) {
  screen::Settings& settings = screen::rt().settings;
  const Value exploding = settings.get(slot::Exploding);
  if (redraw) settings.set(slot::Exploding, false);
  {
    platform::DisplayBatch batch(screen::console());
    if (redraw && window > 0) {
      screen::ZREFWINDOW(window);
    } else {
      window = screen::ZNEWWINDOW(2, 3, 5, 13, 74);
    }
    maint::separator(5, 5, 74, '\xC7', '\xB6');
    maint::separator(10, 5, 74, '\xC7', '\xB6');
    maint::label(4, 31, "System Parameters");
    for (int n = 1; n <= static_cast<int>(kFields.size()); ++n) {
      maint::label(kFields[static_cast<std::size_t>(n - 1)].row, 7, kFields[static_cast<std::size_t>(n - 1)].label);
      showOption(edit, n);
    }
  }
  settings.set(slot::Exploding, exploding);
  return window;
}

int OPTION() {
  Interrupted interrupted;
  store::OwnerScope owner("OPTION");
  store::ZOF("options");
  table::WorkArea* options = store::area("options");
  if (!options || !options->goTo(1) || options->eof() || !maint::lockForEdit(*options)) return 1;

  maint::FieldNumberScope fieldNo(1);
  maint::KeyBarScope keyBar(false);
  store::ZOF("prnlist", {"prnlist0"});
  screen::EditCopies edit, asRead;
  store::ZOF("options");
  VOPTIONS(edit, asRead);
  const int window = SOPTION(false, edit, 0);

  std::vector<int> rows, cols;
  for (const OptionField& f : kFields) {
    rows.push_back(f.row);
    cols.push_back(4);
  }
  char action = 0;
  while (!action) {
    screen::setFieldNumber(screen::ZEDITNO(rows, cols));
    const int n = screen::fieldNumber();
    if (n >= 1 && n <= static_cast<int>(kFields.size())) {
      const OptionField& f = kFields[static_cast<std::size_t>(n - 1)];
      screen::GetArgs args;
      args.row = f.row;
      args.col = kValueCol;
      args.value = copyOf(edit, f.name);
      args.message = f.prompt;
      args.helpId = f.help;
      edit.set(f.name, screen::ZGET(args));
      if (n == kPrinterField) lookUpPrinter(edit, asRead, window);
      store::ZOF("options");
      continue;
    }
    options = store::area("options");
    if (options) (void)options->goTo(1);
    action = maint::endOfFields(options, false, edit);
    if (action == 'R') action = 0;
  }

  store::ZOF("options");
  options = store::area("options");
  if (options) {
    std::uint32_t rec = 1;
    if (action == 'A') {
      std::vector<std::string> order;
      for (const table::FieldDef& f : options->fields()) order.push_back(table::upperAscii(f.name));
      (void)maint::storeRecord(*options, false, rec, order, edit);
    } else {
      (void)options->goTo(1);
      (void)options->unlockRecord();
    }
  }
  screen::ZREVWINDOW(window);
  return 1;
}

}  // namespace kv::output
