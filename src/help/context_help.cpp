// Context help (ZHELP): the text stored under the waiting place's help id, from the help table
// in the data folder when both its files are there, else from the one delivered with the
// program. Help inside help (F1 while a help screen shows) is not opened again.
#include "help/context_help.h"

#include "help/help_files.h"
#include "help/help_state.h"
#include "help/help_viewer.h"
#include "screen/colour_string.h"
#include "screen/draw.h"
#include "screen/form_keys.h"
#include "screen/key_wait.h"
#include "screen/runtime.h"
#include "screen/settings.h"
#include "store/data_path.h"
#include "values/text_case.h"

#include <optional>

namespace kv::help {

using screen::rt;
namespace slot = screen::slot;

namespace {

constexpr std::string_view kNoHelp = "Sorry, no help at this point.";
constexpr std::string_view kScrollKeys = "Up Arrow, Down Arrow, PgUp,PgDn scrolls help, Escape to exit";

// Everything a help screen changes, put back on every way out.
class ScreenKept {
 public:
  explicit ScreenKept(platform::CursorShape idle)
      : image_(screen::buffer().save(0, 0, 24, 79)),
        shape_(screen::cursorShape()),
        idle_(rt().keyWait.idleCursor),
        colour_(screen::currentColour()),
        keyBar_(screen::ZBKEY()),
        wasShowing_(hs().showing) {
    hs().showing = true;
    rt().keyWait.idleCursor = idle;
    screen::setCursorShape(idle);
    if (keyBar_) screen::ZBKEY(false);
  }
  ~ScreenKept() {
    if (keyBar_) screen::ZBKEY(true);
    screen::setColour(colour_);
    rt().keyWait.idleCursor = idle_;
    screen::setCursorShape(shape_);
    screen::buffer().restore(0, 0, 24, 79, image_);
    hs().showing = wasShowing_;
  }
  ScreenKept(const ScreenKept&) = delete;
  ScreenKept& operator=(const ScreenKept&) = delete;

 private:
  std::string image_;
  platform::CursorShape shape_, idle_;
  std::string colour_;
  bool keyBar_;
  bool wasShowing_;
};

// The help table's folder and name without extension: the data folder's when both its files
// are there, else the delivered one's when both are there; "" when neither.
std::string helpTableBase() {
  for (const std::string& folder : {store::dataFile(""), helpHome()})
    if (const HelpFiles files = helpFiles(folder, helpTableName()); files.complete()) return files.base;
  return {};
}

}  // namespace

bool ZHELP(std::string_view, std::string_view helpId) {
  if (hs().showing) return false;
  const bool editing = helpEditing();
  ScreenKept kept(editing ? platform::CursorShape::Underline : platform::CursorShape::Hidden);
  const int msg = screen::ZMSGLINE();
  screen::say(msg, 0, screen::padRight("  Please wait...", 80));
  screen::console().show();

  const std::string id = helpId.empty() ? std::string("NO HELP HERE") : values::upperAscii(helpId);
  std::string text(kNoHelp);
  const std::string base = helpTableBase();
  std::optional<HelpTable> table;
  bool found = false;
  if (!base.empty()) {
    table.emplace(base, HelpTable::Kind::Texts, editing);
    if (table->area() && seekHelpId(*table->area(), id)) {
      found = true;
      const std::string stored = table->area()->value("HSCREEN").text();
      if (!stored.empty()) text = stored;
    }
  }

  screen::clearScreen();
  screen::sayIn(msg, 0, screen::padRight(kScrollKeys, 80), rt().settings.text(slot::ReverseColour));
  ViewArgs view;
  view.text = text;
  view.top = 1;
  view.left = 1;
  view.bottom = 20;
  view.right = 79;
  view.lineLength = 79;
  view.editable = editing;
  const std::string shown = viewText(view);

  if (editing && found && shown != text) storeText(*table->area(), "HSCREEN", AD_MEMFIX(values::Value(shown)));
  return false;
}

void installHelp() {
  rt().keyWait.help = [](const std::string& context, const std::string& id) { ZHELP(context, id); };
}

}  // namespace kv::help
