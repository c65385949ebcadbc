// ZBROWSE: entry, main loop and leaving. The window and record rows are drawn by
// browse_window.cpp, the moves and repaints live in browse_moves.cpp, the active key and the
// searches in browse_keys.cpp.
//
// Every call saves the state of the browse in progress and puts it back on the way out, so a
// lookup opened from an edit screen that a maintenance browse called leaves the outer browse as
// it was. The help context, the key bar, the key-selection switch, the exploding-windows switch
// and the field number are restored on every way out as well.
//
// Two cases the callers never meet in practice are settled here:
// - All 20 browse levels taken: the call is refused with a message box and returns 0 without a
//   window (a lookup then leaves the record pointer at end of file: nothing was chosen).
// - A lookup ended by a hot-key action returns 4 like a maintenance browse, but no caller ever
//   resumes a lookup, so it closes its window, restores the screen and frees its level first.
#include "browse/browse.h"

#include <algorithm>
#include <optional>

#include "browse/browse_keys.h"
#include "browse/browse_runtime.h"
#include "browse/browse_view.h"
#include "browse/key_select.h"
#include "browse/search_defs.h"
#include "platform/keys.h"
#include "screen/alerts.h"
#include "screen/colour_string.h"
#include "screen/draw.h"
#include "screen/editor_settings.h"
#include "screen/field_editor.h"
#include "screen/field_number.h"
#include "screen/form_keys.h"
#include "screen/key_wait.h"
#include "screen/message_box.h"
#include "screen/runtime.h"
#include "screen/settings.h"
#include "screen/window.h"
#include "store/file_access.h"
#include "values/text_case.h"

namespace kv::browse {

using values::Value;
namespace slot = screen::slot;

namespace {

constexpr std::string_view kNoFieldMessage =
    "Highlight desired record, then press the enter key to select, escape to exit";

screen::Settings& settings() { return screen::rt().settings; }

// What a call changes and puts back on every way out: the browse state, the field number, the
// key-selection switch; once the browse is shown also the help context, the key bar and the
// exploding-windows switch.
class CallScope {
 public:
  CallScope() : saved_(br().state), fieldNo_(screen::rt().editor.fieldNo), keyOn_(screen::ZKEYON()) {
    br().state = BrowseState{};
    screen::setFieldNumber(1);
  }
  ~CallScope() {
    restoreDisplay();
    screen::ZKEYON(keyOn_);
    screen::rt().editor.fieldNo = fieldNo_;
    br().state = std::move(saved_);
  }
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;

  void keepExploding() {
    if (!exploding_) exploding_ = settings().get(slot::Exploding);
  }
  void showBrowse(const std::string& keyBar) {
    keyBar_ = screen::ZBKEY(true, keyBar);
    help_ = settings().set(slot::HelpContext, Value("ZBROWSE"));
  }
  // Leaving: help context, key selection, key bar and exploding windows as they were.
  void restoreDisplay() {
    if (help_) settings().set(slot::HelpContext, *help_);
    help_.reset();
    screen::ZKEYON(keyOn_);
    if (keyBar_) screen::ZBKEY(*keyBar_);
    keyBar_.reset();
    if (exploding_) settings().set(slot::Exploding, *exploding_);
    exploding_.reset();
  }

 private:
  BrowseState saved_;
  std::optional<int> fieldNo_;
  bool keyOn_;
  std::optional<Value> exploding_, help_;
  std::optional<bool> keyBar_;
};

bool isText(const Value& v) { return v.isText() || v.isNil(); }

std::string trimmedRight(const std::string& text) { return screen::trimRight(text); }

// The search argument as key text, the text the browse starts searching with.
std::string initialSearch(const Value& search) {
  BrowseState& s = br().state;
  const int width = std::max(0, keyWidth() - static_cast<int>(s.limit.size()));
  if (isText(search)) return screen::padRight(values::upperAscii(search.text()), static_cast<std::size_t>(width));
  if (search.isNumber()) {
    if (s.activeKey.find("TRANS") != std::string::npos && s.activeKey.find(")+") == std::string::npos)
      s.searchPicture = transPicture(s.activeKey);
  }
  return searchKeyText(search);
}

// The lookups' seek of the search argument. Returns true when the lookup is settled without a
// window.
bool settleLookup(bool silent, bool numeric) {
  BrowseState& s = br().state;
  table::WorkArea& a = *s.area;
  const std::string sought = s.limit + s.initialSearch;
  const std::string trimmed = trimmedRight(values::upperAscii(sought));
  findKey(trimmed);
  bool empty = false;
  if (a.eof()) {
    (void)a.goTop();
    empty = a.eof();
    goBeyondLast();
  }
  if ((a.eof() && silent) || empty) {
    makeLastKey(key::Esc);
    settings().set(slot::FastForward, false);
    return true;
  }
  const std::uint32_t found = position();
  const std::string foundKey = keyValue();
  if (silent) {
    const bool exact = foundKey == sought;
    settings().set(slot::ExactMatch, exact);
    (void)a.skip(1);
    const std::string next = keyValue();
    bool unique = !startsWith(next, trimmed) || (exact && !startsWith(next, sought));
    if (numeric) unique = unique && exact;
    if (unique) {
      findKey(trimmed);
      return true;
    }
  } else {
    s.options.clear();
    settings().set(slot::ExactMatch, !a.eof() && foundKey == sought);
  }
  goBackTo(found);
  return false;
}

// The level the call resumes, or the first free one for a new browse (also when
// the caller passes a level that is not taken); 0 when all are taken.
int takeLevel(int& level, bool* resumed) {
  BrowseRuntime& b = br();
  *resumed = level >= 1 && level <= BrowseRuntime::kLevels && b.levels[static_cast<std::size_t>(level)].taken;
  if (*resumed) return level;
  int free = 0;
  for (int l = 1; l <= BrowseRuntime::kLevels && !free; ++l)
    if (!b.levels[static_cast<std::size_t>(l)].taken) free = l;
  if (!free) return 0;
  b.levels[static_cast<std::size_t>(free)] = BrowseLevel{0, 1, true};
  level = free;
  return free;
}

void placeByLevel(int top, int left) {
  BrowseState& s = br().state;
  s.top = top;
  s.left = left;
  if (top != 6 || left != 3) return;
  const int l = s.level;
  s.top = std::max(1 < l && l < 5 ? 6 + l : 6 + 4 - l, 4);
  s.left = 3 + 2 * l;
}

// Each turn of the main loop: the search field emptied by the type of the search value.
Value emptySearchField() {
  BrowseState& s = br().state;
  const Value& v = s.searchValue;
  s.noSearchField = false;
  if (v.isNumber()) return Value(0);
  if (v.isDate()) return Value(values::Date{});
  if (v.isLogical()) return Value("");
  const int width = keyWidth() - static_cast<int>(s.limit.size());
  s.noSearchField = width <= 0;
  return Value(std::string(static_cast<std::size_t>(std::max(width, 0)), ' '));
}

std::string fieldPicture(const Value& field) {
  BrowseState& s = br().state;
  if (s.activeKey.find("TRANS") != std::string::npos && s.activeKey.find(")+") == std::string::npos)
    s.searchPicture = transPicture(s.activeKey);
  std::string picture = s.hasIndex ? s.searchPicture : std::string();
  if (field.isText() && field.text().size() > 40) {
    if (picture.empty()) picture = "@S40";
    else if (picture[0] == '@') picture = "@S40" + picture.substr(1);
    else picture = "@S40 " + picture;
  }
  return picture;
}

// Each turn of the main loop: the search field on the message line (or a plain key wait when the
// limit leaves it no width). Returns the value entered.
Value readSearch() {
  BrowseState& s = br().state;
  const Value field = emptySearchField();
  if (s.noSearchField) {
    // A kept message (where a report went) stands in its place until the key this wait takes.
    const std::string& kept = screen::keptMessage();
    screen::sayIn(screen::ZMSGLINE(), 0,
                  screen::padRight(kept.empty() ? std::string(kNoFieldMessage) : "  " + kept, 80),
                  settings().text(slot::MessageColour));
    screen::ZWAIT(s.help);
    return Value("");
  }
  const auto& keys = s.definition->keys;
  const std::string prompt = s.keyNumber >= 1 && s.keyNumber <= static_cast<int>(keys.size())
                                 ? keys[static_cast<std::size_t>(s.keyNumber - 1)].prompt
                                 : "";
  screen::GetArgs args;
  args.row = screen::ZMSGLINE();
  args.col = 0;
  args.value = field;
  args.message = "  " + prompt;
  args.picture = fieldPicture(field);
  args.helpId = s.help;
  return screen::ZGET(args);
}

// While the browse waits for a key: a hot key's screen may add to the table (F6 adds a printer
// configuration), so the rows show it as soon as the action is done, not only after the next key.
class RedrawAfterHotKey {
 public:
  RedrawAfterHotKey() : before_(std::move(screen::rt().keyWait.afterHotKey)) {
    screen::rt().keyWait.afterHotKey = [] {
      br().state.area->refresh();
      ZREDISP(false);  // the rows where they stood, the highlight on the record it was on
    };
  }
  ~RedrawAfterHotKey() { screen::rt().keyWait.afterHotKey = std::move(before_); }
  RedrawAfterHotKey(const RedrawAfterHotKey&) = delete;
  RedrawAfterHotKey& operator=(const RedrawAfterHotKey&) = delete;

 private:
  std::function<void()> before_;
};

void goHome() {
  BrowseState& s = br().state;
  s.highlighted = 1;
  const std::string limit = trimmedRight(s.limit);
  if (s.hasIndex && !limit.empty()) findKey(limit);
  else (void)s.area->goTop();
  ZREDISP(true);
}

void goEnd() {
  BrowseState& s = br().state;
  table::WorkArea& a = *s.area;
  s.highlighted = 1;
  if (s.limit.empty() || !s.hasIndex) {
    (void)a.goBottom();
  } else {
    (void)a.seek(s.limit + '\xFF', table::SeekMode::Soft);
    // A limit as wide as the key leaves no room for the character 255: step over the range.
    while (!a.eof() && inRange()) (void)a.skip(1);
    (void)(a.eof() ? a.goBottom() : a.skip(-1));
  }
  ZREDISP(true);
}

void selectKey(const std::string& keyBar) {
  BrowseState& s = br().state;
  FUNCTION10(keyBar, s.keyNumber, s.searchValue);
  s.keyNumber = std::max(1, s.keyNumber);
  if (table::WorkArea* a = store::currentArea()) s.area = a;
  s.highlighted = 1;
  s.keyChanged = true;
  rebuildWindow();
  ZREDISP(true);
}

void searchFor(const Value& entered) {
  BrowseState& s = br().state;
  const std::uint32_t remembered = position();
  const std::string sought = trimmedRight(values::upperAscii(s.limit + searchKeyText(entered)));
  if (!findKey(sought)) {
    screen::ZERRORBEEP();
    goBackTo(remembered);
    return;
  }
  s.highlighted = 1;
  ZREDISP(true);
}

void closeWindow() {
  BrowseRuntime& b = br();
  BrowseLevel& level = b.levels[static_cast<std::size_t>(b.state.level)];
  screen::ZREVWINDOW(level.window);
  ZRELBROWSE();
}

}  // namespace

int ZBROWSE(int& level, std::string_view title, std::string_view options, int rows, int top, int left,
            std::string_view limit, const Value& search, std::string_view help, const Value& noadd) {
  platform::Console& con = screen::console();
  table::WorkArea* area = store::currentArea();
  const SearchDefinition* definition = area ? SARRAYS(area->alias()) : nullptr;
  if (!definition || definition->columns.empty()) {
    screen::ZDIALOGBOX(area ? "There is nothing to browse in " + area->alias()
                            : std::string("No file is open to browse"));
    return code::Leave;
  }

  // Entry: the call's state, the active key and the search argument as key text.
  CallScope call;
  BrowseState& s = br().state;
  s.area = area;
  s.definition = definition;
  s.hasIndex = area->order() > 0;
  s.newLevel = level == 0;
  s.keyNumber = 0;
  s.searchValue = search;
  s.searchPicture = definition->keys.empty() ? std::string() : definition->keys.front().picture;
  s.title = std::string(title);
  s.options = std::string(options);
  s.help = std::string(help);
  s.rows = std::clamp(rows, 1, 20);
  const bool autoAdd = noadd.isNil() || EMPTYINMES(noadd);
  settings().set(slot::ExactMatch, false);
  if ((area->eof() || area->bof()) && limit.empty()) (void)area->goTop();
  screen::ZKEYON(true);
  s.limit = values::upperAscii(limit);
  setActiveKey();
  s.initialSearch = initialSearch(search);

  // A lookup (no options, or "B") may be settled by its seek alone, without a window.
  const bool silent = s.options.empty();
  const bool showing = !silent && (s.options[0] == 'B' || s.options[0] == 'b');
  if ((silent || showing) && settleLookup(silent, search.isNumber())) return code::Leave;
  s.lookup = s.options.empty();

  // The level and the window's place.
  bool resumed = false;
  if (!takeLevel(level, &resumed)) {
    if (s.lookup) goBeyondLast();
    screen::ZDIALOGBOX("All 20 browse windows are in use. Close one first");
    makeLastKey(key::Esc);
    return code::Leave;
  }
  s.level = level;
  s.newLevel = !resumed;
  BrowseLevel& lv = br().levels[static_cast<std::size_t>(level)];
  if (s.newLevel) {
    s.firstColumn = 1;
  } else {
    s.firstColumn = lv.firstColumn;
    call.keepExploding();
    settings().set(slot::Exploding, false);
  }
  placeByLevel(top, left);

  // The window: opened over the dimmed screen, ordered by the chosen key, the first key queued
  // (Ins to add when there is nothing to show, Home when the record is out of range), drawn.
  std::string savedScreen;
  if (s.lookup) {
    savedScreen = screen::buffer().save(0, 0, 24, 79);
    screen::ZFIXCOLOR();
  }
  ZSETUPS();
  s.highlighted = 1;
  if (s.hasIndex) {
    FUNCTION10("", s.keyNumber, s.searchValue);
    if (table::WorkArea* a = store::currentArea()) s.area = a;
  }
  s.keyNumber = std::max(1, s.keyNumber);
  {
    table::WorkArea& a = *s.area;
    const int last = con.lastKey();
    if (a.eof() && last != key::Esc && last != key::Ins && autoAdd) con.putKey(key::Ins);
    else if (a.eof() && last == key::Esc) con.putKey(key::Esc);
    else if (!inRange()) con.putKey(key::Home);
  }
  ZREDISP(true);
  const std::string keyBar = keyBarText(s.options);
  call.showBrowse(keyBar);

  // The main loop.
  bool hotKey = false;
  for (bool done = false; !done;) {
    const auto& keys = s.definition->keys;
    s.searchPicture = s.keyNumber >= 1 && s.keyNumber <= static_cast<int>(keys.size())
                          ? keys[static_cast<std::size_t>(s.keyNumber - 1)].picture
                          : std::string();
    setActiveKey();
    s.keyChanged = false;
    s.noSearchField = false;
    const Value entered = [] {
      RedrawAfterHotKey redraw;
      return readSearch();
    }();
    // This key's moves read the table anew: what another station changed or deleted while the
    // browse waited shows at once.
    s.area->refresh();
    if (settings().flag(slot::HotKeyRan)) {
      hotKey = true;
      break;
    }
    const int k = con.lastKey();
    const bool atEnd = s.area->eof();
    switch (k) {
      case key::PgDn:
        putKeys(key::Down, pageDownKeys());
        ZBLINEDOWN();
        break;
      case key::Down: ZBLINEDOWN(); break;
      case key::Up: ZBLINEUP(); break;
      case key::PgUp:
        putKeys(key::Up, pageUpKeys());
        ZBLINEUP();
        break;
      case key::Home: goHome(); break;
      case key::End: goEnd(); break;
      case key::Right:
      case key::Left:
      case key::CtrlLeft:
      case key::CtrlRight: scrollSideways(k); break;
      case key::Esc:
      case key::Ins: done = true; break;
      default:
        if ((k == key::Enter && EMPTYINMES(entered) && !atEnd) || (k == key::Del && !atEnd)) {
          done = true;
        } else if (k == settings().number(slot::AltIndexKey)) {
          selectKey(keyBar);
        } else {
          searchFor(entered);
        }
    }
  }

  // Leaving.
  call.restoreDisplay();
  const int last = con.lastKey();
  int result = code::Leave;
  if (hotKey) {
    settings().set(slot::HotKeyRan, false);
    result = code::HotKey;
  }
  if (s.lookup) {
    closeWindow();
    screen::buffer().restore(0, 0, 24, 79, savedScreen);
    if (!hotKey && last == key::Esc) goBeyondLast();
  } else if (!hotKey) {
    switch (last) {
      case key::Ins:
        if (settings().flag(slot::DimBrowse)) screen::ZFIXCOLOR(lv.window);
        result = code::Add;
        break;
      case key::Del: result = code::Delete; break;
      case key::Enter:
        screen::ZFIXCOLOR(lv.window);
        result = code::Change;
        break;
      default:
        closeWindow();
        if (con.peekKey() == 0) makeLastKey(key::Home);
        result = code::Leave;
    }
  }
  if (lv.taken) lv.firstColumn = s.firstColumn;
  return result;
}

void ZRELBROWSE() {
  BrowseRuntime& b = br();
  const int level = b.state.level;
  if (level >= 1 && level <= BrowseRuntime::kLevels) b.levels[static_cast<std::size_t>(level)] = BrowseLevel{};
}

bool ZSETSCROLL() { return br().scrollReset; }

bool ZSETSCROLL(bool on) {
  const bool was = br().scrollReset;
  br().scrollReset = on;
  return was;
}

bool EMPTYINMES(const Value& value) {
  switch (value.type()) {
    case values::Type::Nil: return true;
    case values::Type::Text: return value.text().find_first_not_of(" \t\r\n") == std::string::npos;
    case values::Type::Number: return value.number() == 0;
    case values::Type::Date: return value.date().blank();
    case values::Type::Logical: return !value.logical();
  }
  return true;
}

}  // namespace kv::browse
