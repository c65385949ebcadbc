// The help topics: the list (AD_HTOP), a topic's page (EAD_HTOP) and its Alt-E editing
// (AD_HTMEM). The topics table and the help texts a topic shows both come from the program's
// own folder.
//
// Which topic the list opens on: a screen with a help context of its own (the colour utility,
// the options, the topics themselves) names its topic by that context. Inside a browse, and on
// the plain screens whose context is the application id, the topic is that of the innermost
// running screen that has one: the file layer keeps the stack of running screens (each screen
// that opens tables declares its name), so F2 in a lookup opened from the software form lands
// on the software form's topic, F2 in the system browse on the system file's.
#include "help/help_topics.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "browse/browse.h"
#include "help/help_files.h"
#include "help/help_state.h"
#include "help/help_viewer.h"
#include "platform/keys.h"
#include "screen/colour_string.h"
#include "screen/draw.h"
#include "screen/form_keys.h"
#include "screen/interrupted_screen.h"
#include "screen/memo_editor.h"
#include "screen/message_box.h"
#include "screen/runtime.h"
#include "screen/settings.h"
#include "store/file_access.h"
#include "store/store_runtime.h"
#include "values/text_case.h"

namespace kv::help {

using screen::rt;
using values::Value;
namespace slot = screen::slot;

struct TopicPage {
  std::string helpFile, helpLine;
  table::WorkArea* texts = nullptr;  // the help table, on the topic's text when it has one
  bool editing = false;
};

namespace {

constexpr std::string_view kScrollKeys = "Up Arrow, Down Arrow, PgUp,PgDn scrolls help, Escape to exit";
constexpr std::string_view kNoTopicText = "Sorry, no help is available for this portion of the program";
const std::string kSevenLines = "\r\n\r\n\r\n\r\n\r\n\r\n\r\n";

std::string field(const table::WorkArea& a, std::string_view name) { return a.value(name).text(); }

// The screen names whose topic the list opens on, most specific first.
std::vector<std::string> screenNames(const std::string& context) {
  std::vector<std::string> names;
  const std::string appId = screen::trimRight(rt().settings.text(slot::AppId));
  const bool browsing = context == "ZBROWSE";
  if (browsing || values::upperAscii(context) == values::upperAscii(appId)) {
    const auto& owners = store::st().owners;
    for (auto it = owners.rbegin(); it != owners.rend(); ++it) names.push_back(*it);
  }
  if (!browsing && !screen::trim(context).empty()) names.push_back(context);
  return names;
}

// Stands the topics on the first topic of the most specific screen that has one, else on the
// first topic.
void positionTopics(table::WorkArea& topics, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    const std::string sought = values::upperAscii(screen::trim(name));
    if (sought.empty()) continue;
    if (!topics.goTop()) break;
    while (!topics.eof()) {
      if (values::upperAscii(screen::trim(field(topics, "HELPPROC"))) == sought) return;
      if (!topics.skip(1)) break;
    }
  }
  (void)topics.goTop();
}

std::string topicText(const table::WorkArea& topic, TopicPage& page, std::optional<HelpTable>& texts) {
  std::string body;
  if (!screen::trim(page.helpFile).empty()) {
    const HelpFiles files = helpFiles(helpHome(), helpTableName());
    if (files.complete()) {
      texts.emplace(files.base, HelpTable::Kind::Texts, page.editing);
      if (texts->area()) {
        page.texts = texts->area();
        if (seekHelpId(*page.texts, page.helpFile)) body = shownText(field(*page.texts, "HSCREEN"));
      }
    }
  }
  const std::string helpScr = shownText(field(topic, "HELPSCR"));
  const std::string helpLine = screen::trimRight(page.helpLine);
  if (body.empty() && !helpLine.empty()) body = (helpScr.empty() ? kSevenLines : std::string()) + helpLine;
  std::string text = body;
  if (!helpScr.empty()) text = body.empty() ? helpScr : helpScr + "\r\n" + body;
  if (text.empty()) text = kSevenLines + std::string(kNoTopicText);
  return text;
}

void drawPage(const std::string& title, bool editHint) {
  auto& settings = rt().settings;
  const int msg = screen::ZMSGLINE();
  screen::setColour(settings.text(slot::FrameColour));
  screen::clearScreen();
  const std::string line(80, '\xC4');
  const std::string& status = settings.text(slot::StatusColour);
  screen::sayIn(0, 0, line, status);
  screen::sayIn(msg - 1, 0, line, status);
  screen::sayIn(0, std::max(0, 40 - static_cast<int>(title.size()) / 2), title, status);
  if (editHint) screen::sayIn(msg - 1, 50, "[Alt-E] Edit", status);
  screen::messageCentred(kScrollKeys, settings.text(slot::MessageColour));
}

}  // namespace

bool AD_TOPFILE() {
  HelpState& h = hs();
  if (h.topicFilesFound) return true;
  const std::string home = helpHome();
  const std::array<HelpFiles, 2> tables = {helpFiles(home, helpTableName()), helpFiles(home, topicTableName())};
  // A table with neither file there is named as the other one lies.
  const bool capitals =
      std::any_of(tables.begin(), tables.end(), [](const HelpFiles& t) { return t.dbf.ends_with(".DBF"); });
  for (HelpFiles files : tables) {
    if (capitals && files.dbf.ends_with(".dbf") && !store::engine().fileSystem().exists(files.dbf) &&
        !store::engine().fileSystem().exists(files.dbt)) {
      files.base = home + values::upperAscii(files.base.substr(home.size()));
      files.dbf = files.base + ".DBF";
      files.dbt = files.base + ".DBT";
    }
    for (const std::string* path : {&files.dbf, &files.dbt}) {
      if (!store::engine().fileSystem().exists(*path)) {
        screen::ZDIALOGBOX("Missing " + path->substr(home.size()));
        return false;
      }
    }
  }
  return h.topicFilesFound = true;
}

void AD_HTOP() {
  screen::InterruptedScreen interrupted;
  screen::HelpContextScope context("AD_HTOP");
  HelpTable topics(helpFiles(helpHome(), topicTableName()).base, HelpTable::Kind::Topics, helpEditing());
  table::WorkArea* a = topics.area();
  if (!a) return;
  positionTopics(*a, screenNames(context.saved()));
  int level = 0;
  for (;;) {
    topics.select();
    const int code =
        browse::ZBROWSE(level, "Help Topics File", "E", 8, 6, 3, "", Value(std::string()), "HLPTOPIC.HLP", Value(true));
    if (code == browse::code::Change) {
      EAD_HTOP(2);
      continue;
    }
    if (code != browse::code::HotKey) break;
  }
}

int EAD_HTOP(int) {
  screen::HelpContextScope context("AD_HTOP");
  TopicPage page;
  page.editing = helpEditing();
  HelpTable topics(helpFiles(helpHome(), topicTableName()).base, HelpTable::Kind::Topics, page.editing);
  table::WorkArea* a = topics.area();
  if (!a || a->eof()) return 0;
  topics.select();
  // Viewing needs no lock, and a lock could not be taken in a folder opened read-only.
  if (page.editing && !store::ZRL(10)) return 0;
  const std::uint32_t recno = a->recno();

  const std::string image = screen::buffer().save(0, 0, 24, 79);
  const std::string colour = screen::currentColour();
  // The page covers the whole screen: the key bar's flag is off while it shows and back after,
  // with nothing drawn (the screen image brings back what row 24 held).
  const bool keyBar = std::exchange(rt().editor.keyBar, false);
  page.helpFile = field(*a, "HELPFILE");
  page.helpLine = field(*a, "HELPLINE");
  // The field without its last character: the stored title is padded, so that is a blank unless
  // the title fills the field.
  std::string title = field(*a, "HELPTITLE");
  title = screen::trim(title.substr(0, title.empty() ? 0 : title.size() - 1));
  std::optional<HelpTable> texts;
  const std::string text = topicText(*a, page, texts);

  drawPage(title, page.editing && !screen::trim(page.helpFile).empty());
  HelpState& h = hs();
  TopicPage* outer = std::exchange(h.page, &page);
  const bool wasShowing = std::exchange(h.showing, true);
  ViewArgs view;
  view.text = text;
  view.top = 1;
  view.left = 0;
  view.bottom = screen::ZMSGLINE() - 2;
  view.right = 79;
  view.lineLength = 80;
  view.onKey = [](int) { AD_HTMEM(1, 1, 0); };
  viewText(view);
  h.showing = wasShowing;
  h.page = outer;

  screen::setColour(colour);
  screen::buffer().restore(0, 0, 24, 79, image);
  texts.reset();
  (void)a->goTo(recno);
  (void)a->unlockRecord();
  rt().editor.keyBar = keyBar;
  return 1;
}

int AD_HTMEM(int, int, int) {
  TopicPage* page = hasHelpState() ? hs().page : nullptr;
  if (!page || screen::console().lastKey() != key::alt('e')) return 0;
  if (!page->editing || screen::trim(page->helpFile).empty() || !page->texts) return 0;
  table::WorkArea& texts = *page->texts;
  if (texts.eof()) return 0;
  (void)store::engine().select(texts.alias());
  std::string offered = field(texts, "HSCREEN");
  if (offered.empty()) offered = screen::trimRight(page->helpLine);
  const platform::CursorShape shape = screen::cursorShape();
  screen::WordArgs word;
  word.text = offered;
  word.top = 1;
  word.left = 0;
  word.bottom = screen::ZMSGLINE() - 2;
  word.right = 79;
  word.lineLength = 80;
  const std::string edited = AD_MEMFIX(Value(screen::ZWORD(word)));
  if (edited != AD_MEMFIX(Value(offered))) storeText(texts, "HSCREEN", edited);
  screen::console().putKey(key::Esc);
  screen::setCursorShape(shape);
  return 0;
}

}  // namespace kv::help
