/*
 * Lets the user pick screen colours and the exploding-windows choice, kept as a seven-character
 * code. ZCOLOR edits an offered code and hands back the result with the caller's colours restored,
 * while colourUtility also applies the result and saves it in the configuration file. On a colour
 * display both run colourScreen, which unpacks the code into a ColourChoice, lets ZGETPOS change
 * one pair at a time with a live preview, and packs it again. Without colour only the exploding
 * choice is asked.
 */
#include "shell/zcolor.h"

#include <algorithm>

#include "platform/keys.h"
#include "screen/colour_string.h"
#include "screen/colours.h"
#include "screen/draw.h"
#include "screen/field_editor.h"
#include "screen/field_number.h"
#include "screen/form_keys.h"
#include "screen/key_wait.h"
#include "screen/message_box.h"
#include "screen/pick_list.h"
#include "screen/runtime.h"
#include "screen/settings.h"
#include "screen/window.h"
#include "shell/menu_engine.h"
#include "shell/start_up.h"
#include "store/configuration.h"
#include "store/data_path.h"

namespace kv::shell {

using screen::rt;
using values::Value;
namespace slot = screen::slot;

namespace {

// Item n sits on row kItemRows[n - 1]; the row list given to ZEDITNO in colourScreen must stay the
// same.
constexpr int kItemRows[] = {15, 16, 17, 18, 19};

// Colour numbers in a ColourChoice start at 1, names at 0. The padding wipes the rest of a longer
// text shown before.
std::string pairText(int fg, int bg) {
  return screen::padRight(screen::colourName(fg - 1) + " on " + screen::colourName(bg - 1), 25);
}

// The foreground and background a palette item sets: graphics and screen text share the data
// background.
std::pair<int*, int*> itemPair(int item, ColourChoice& c) {
  // The pointers lead into the caller's choice, so a new background for item 1, 2 or 4 changes all
  // three.
  switch (item) {
    case 1: return {&c.graphics[0], &c.data[1]};
    case 2: return {&c.data[0], &c.data[1]};
    case 3: return {&c.enhanced[0], &c.enhanced[1]};
    default: return {&c.text[0], &c.data[1]};
  }
}

// Takes a copy because itemPair needs a choice it may modify, and ZDCC has only a const one.
std::string itemText(int item, ColourChoice c) {
  auto [fg, bg] = itemPair(item, c);
  return pairText(*fg, *bg);
}

std::string fullScreen() { return screen::buffer().save(0, 0, 24, 79); }
void putScreen(const std::string& image) { screen::buffer().restore(0, 0, 24, 79, image); }

// Puts back the help context and the key bar on every way out.
class UtilityScope {
 public:
  // The set call yields the previous context, which the destructor puts back.
  UtilityScope() : context_(rt().settings.set(slot::HelpContext, Value("zcolor"))), keyBar_(screen::ZBKEY()) {
    if (keyBar_) screen::ZBKEY(false);
  }
  ~UtilityScope() {
    if (keyBar_) screen::ZBKEY(true);
    rt().settings.set(slot::HelpContext, context_);
  }
  UtilityScope(const UtilityScope&) = delete;
  UtilityScope& operator=(const UtilityScope&) = delete;

 private:
  Value context_;
  bool keyBar_;
};

bool askExploding(bool current) {
  screen::PopArgs ask;
  ask.top = 15;
  ask.left = 5;
  ask.title = "Exploding Windows?";
  ask.items = {"Yes", "No"};
  ask.current = current;
  return screen::ZPOP(std::move(ask)).logical();
}

std::string colourScreen(const std::string* offered) {
  auto& settings = rt().settings;
  UtilityScope scope;
  const bool exploding = settings.flag(slot::Exploding);
  const std::string before = rt().colour.colourCode;
  const std::string code = offered ? *offered : before;

  const std::string original = fullScreen();
  // The order matters: the old attributes are remembered, then the colours switch, then ZUPWIN
  // translates the image from the remembered ones to the new.
  screen::rememberAttributes();
  screen::ZCOLORS(code);
  std::string image = screen::ZUPWIN(original);
  putScreen(image);

  ColourChoice choice = ColourChoice::of(code);
  const int window = screen::ZNEWWINDOW(4, 4, 2, 20, 54);
  // 1 + 51 + 1 characters from column 2 end at column 54, joining the window's two side borders.
  screen::sayIn(14, 2, "\xC7" + std::string(51, '\xC4') + "\xB6", settings.text(slot::FrameColour));
  const std::string& message = settings.text(slot::MessageColour);
  const char* labels[] = {
      "Graphics.........:", "Data Fields......:", "Enhanced.........:", "Screen Text......:", "Exploding Windows:"};
  for (int i = 0; i < 5; ++i) screen::sayIn(kItemRows[i], 8, labels[i], message);
  // The noted code and the base image belong together: the image is drawn in those colours and
  // taken before the palette is added. Each preview starts from this pair, so recolouring never
  // builds on an earlier preview.
  const std::string noted = rt().colour.colourCode;
  const std::string base = fullScreen();
  ZDCC(choice);

  for (;;) {
    const int item = screen::ZEDITNO({15, 16, 17, 18, 19}, {5, 5, 5, 5, 5});
    if (item == 0) break;
    screen::setFieldNumber(item);
    if (item <= 4) {
      ZGETPOS(item, choice, noted, base);
    } else {
      choice.exploding = askExploding(choice.exploding);
      screen::say(19, 27, choice.exploding ? "Y" : "N");
    }
  }

  const std::string chosen = choice.code();
  // The last preview's colours may still be in effect. Going back to the noted ones makes them the
  // starting point for the translations below.
  screen::ZCOLORS(noted);
  screen::rememberAttributes();
  if (!offered) {
    screen::ZCOLORS(chosen);
    screen::say(screen::ZMSGLINE(), 0, screen::padRight("  Please wait...", 80));
    screen::console().show();
    // Position 31 is the first after the 30-character owner; the code fills 31 to 37.
    replaceInConfiguration(31, chosen);
    ZMENUINIT();
    image = screen::ZUPWIN(image);
    // Open windows hold the screen beneath them in the old colours, which would reappear when they
    // close.
    for (auto& w : rt().windows.records)
      if (w.open()) w.saved = screen::ZUPWIN(w.saved);
    settings.set(slot::Exploding, choice.exploding);
  } else {
    // An offered code is only edited: the caller's colours and exploding setting come back, and
    // the choice leaves through the return value.
    screen::ZCOLORS(before);
    settings.set(slot::Exploding, exploding);
  }
  screen::ZREVWINDOW(window);
  // Comes after the window is closed, because closing it also changes the screen.
  putScreen(offered ? original : image);
  return chosen;
}

std::string monochromeScreen(bool writeFile) {
  auto& settings = rt().settings;
  UtilityScope scope;
  const int window = screen::ZNEWWINDOW(4, 4, 5, 11, 73);
  const std::string& message = settings.text(slot::MessageColour);
  screen::sayIn(5, 10, "You are using a computer that does not have color capabilities.", message);
  screen::sayIn(6, 6, "Therefore you cannot change the color selections. You can, however,", message);
  screen::sayIn(7, 6, "select whether windows should explode and implode.", message);
  screen::sayIn(9, 18, "Exploding & Imploding Windows?:", message);
  screen::GetArgs get;
  get.row = 9;
  get.col = 50;
  get.value = Value(settings.flag(slot::Exploding));
  get.picture = "Y";
  get.message = "Should windows explode and implode? (Y/N)";
  const bool on = screen::ZGET(get).logical();
  // Position 37 is the flag after 30 owner characters and six digits. Only it is written, so the
  // stored colours survive a run without colour.
  if (writeFile) replaceInConfiguration(37, on ? "Y" : "N");
  settings.set(slot::Exploding, on);
  screen::ZREVWINDOW(window);
  return std::string("007707") + (on ? "Y" : "N");
}

}  // namespace

// Number 1 becomes '0' (47 + 1), 8 becomes '7' and 16 becomes '?'. Graphics and text backgrounds
// are left out because they are the data background. A nonzero flag overrides the exploding
// choice.
std::string ColourChoice::code(char flag) const {
  std::string c;
  for (int index : {graphics[0], data[0], data[1], enhanced[0], enhanced[1], text[0]})
    c += static_cast<char>(47 + index);
  return c + (flag ? flag : exploding ? 'Y' : 'N');
}

// Reads the digits in the order code() writes them; a code shorter than seven characters means no
// exploding.
ColourChoice ColourChoice::of(std::string_view code) {
  ColourChoice c;
  const auto d = [&](int p) { return screen::colourDigit(code, p) + 1; };
  c.graphics = {d(1), 1};
  c.data = {d(2), d(3)};
  c.enhanced = {d(4), d(5)};
  c.text = {d(6), 1};
  c.exploding = code.size() >= 7 && code[6] == 'Y';
  return c;
}

bool ZDCC(const ColourChoice& c) {
  platform::ScreenBuffer& b = screen::buffer();
  // Eight rows of 48 cells: one row for each background, three cells for each of 16 foregrounds.
  std::string grid = b.save(5, 5, 12, 52);
  screen::ZCCOMBOS(grid);
  b.restore(5, 5, 12, 52, grid);
  const std::string& standard = rt().settings.text(slot::StandardColour);
  for (int item = 1; item <= 4; ++item) screen::sayIn(kItemRows[item - 1], 27, itemText(item, c), standard);
  screen::sayIn(19, 27, screen::padRight(c.exploding ? "Y" : "N", 25), standard);
  return true;
}

void ZGETPOS(int item, ColourChoice& choice, const std::string& noted, const std::string& base) {
  auto& settings = rt().settings;
  auto [fg, bg] = itemPair(item, choice);
  // Foreground 8 on background 2 puts the marker at row 6, column 4 + 3 * 7 = 25; the formulas
  // after the key press turn that back into 8 and 2.
  int row = 5 + (*bg - 1), col = 4 + 3 * (*fg - 1);
  const int itemRow = kItemRows[item - 1];
  for (;;) {
    screen::sayIn(itemRow, 27, itemText(item, choice), settings.text(slot::ReverseColour));
    // The marker covers two cells, which are put back as soon as a key arrives.
    const std::string under = screen::buffer().save(row, col - 1, row, col);
    screen::sayAttr(row, col - 1, "\xCD\x10", screen::attrOf(settings.text(slot::StandardColour)));
    const int k = screen::ZWAIT();
    screen::buffer().restore(row, col - 1, row, col, under);
    // Esc does not undo anything: moves have already changed the choice, and both keys keep it.
    if (k == key::Enter || k == key::Esc) break;
    if (k == key::Up && row > 5) --row;
    else if (k == key::Down && row < 12) ++row;
    else if (k == key::Right && col < 49) col += 3;
    else if (k == key::Left && col > 4) col -= 3;
    *fg = (col - 4) / 3 + 1;
    *bg = row - 5 + 1;
    // The preview: the base screen recoloured from the noted colours to the choice's.
    screen::ZCOLORS(noted);
    screen::rememberAttributes();
    screen::ZCOLORS(choice.code('N'));
    // Replaces the whole screen, palette included, so ZDCC must draw the palette and values again.
    putScreen(screen::ZUPWIN(base));
    ZDCC(choice);
  }
  screen::sayIn(itemRow, 27, itemText(item, choice), settings.text(slot::StandardColour));
}

bool replaceInConfiguration(int position, std::string_view text) {
  platform::FileSystem& fs = screen::files();
  const std::string name = std::string(screen::trimRight(rt().settings.text(slot::AppId))) + ".CNF";
  const std::string path = store::dataFile(name);
  std::string cnf = store::readConfiguration(*rt().os.files, path).value_or(std::string());
  // Whole first: the owner padded to 30, then the colour code completed from the current one.
  if (cnf.size() < 30) cnf = screen::padRight(cnf.empty() ? rt().settings.text(slot::Owner) : cnf, 30);
  // The text has at least 30 characters by now, so this cannot throw; it yields an empty code when
  // nothing follows the owner.
  std::string code = cnf.substr(30, 7);
  const std::string& current = rt().colour.colourCode;
  // A stored code of six characters takes only its seventh from the current one.
  if (code.size() < 7) code += current.substr(std::min(current.size(), code.size()));
  code = screen::padRight(code, 7);
  cnf = cnf.substr(0, 30) + code + cnf.substr(std::min<std::size_t>(cnf.size(), 37));
  // The position counts from 1. At least 37 characters exist here, so writes at 31 and 37 stay
  // within the text.
  cnf.replace(static_cast<std::size_t>(position - 1), text.size(), text);

  // The new contents are written beside the file and renamed over it, so a failure on the way
  // leaves the old configuration whole. Each step runs only if the one before succeeded.
  const std::string temp = path + ".NEW";
  std::unique_ptr<platform::File> file;
  platform::IoResult r = fs.open(temp, platform::OpenMode::Create, &file);
  if (r) r = file->write(0, cnf + '\x1A');
  // Flushed before the rename, so the final name does not come to stand for contents still
  // unwritten.
  if (r) r = file->sync();
  // Closed on success and failure alike, since Windows may refuse to rename or remove an open
  // file.
  file.reset();
  if (r) r = fs.keepIdentity(path, temp);  // a folder shared by a group keeps its file the group's
  if (r) r = fs.rename(temp, path);
  if (!r) {
    (void)fs.remove(temp);
    screen::ZDIALOGBOX("The colours could not be saved: " + r.message);
    return false;
  }
  return true;
}

std::string ZCOLOR(std::string_view offered) {
  // The pointer passed on tells colourScreen that a code was offered; colourUtility passes null to
  // have the result applied and saved.
  const std::string code(offered);
  if (!rt().settings.flag(slot::ColourDisplay)) return monochromeScreen(false);
  return colourScreen(&code);
}

std::string colourUtility() {
  if (!rt().settings.flag(slot::ColourDisplay)) return monochromeScreen(true);
  return colourScreen(nullptr);
}

}  // namespace kv::shell
