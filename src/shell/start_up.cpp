#include "shell/start_up.h"

#include <cctype>
#include <memory>

#include "platform/file.h"
#include "platform/keys.h"
#include "screen/alerts.h"
#include "screen/colour_string.h"
#include "screen/colours.h"
#include "screen/draw.h"
#include "screen/field_editor.h"
#include "screen/field_number.h"
#include "screen/key_wait.h"
#include "screen/message_box.h"
#include "screen/runtime.h"
#include "screen/settings.h"
#include "screen/window.h"
#include "shell/shell_state.h"
#include "shell/zcolor.h"
#include "store/configuration.h"
#include "store/data_path.h"
#include "store/work_files.h"

namespace kv::shell {

using screen::rt;
using values::Value;
namespace slot = screen::slot;

namespace {

using store::kOwnerWidth;

char safeStationChar(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  bool ok = (u < 128 && std::isalnum(u)) || c == '_' || c == '-';
  return ok ? c : '_';
}

// The field number ZGET belongs to this routine while it runs: the one a screen had declared
// before comes back afterwards.
class FieldNumberScope {
 public:
  FieldNumberScope() : declared_(screen::fieldNumberDeclared()) {
    if (declared_) saved_ = screen::fieldNumber();
    screen::setFieldNumber(1);
  }
  ~FieldNumberScope() {
    if (declared_) screen::setFieldNumber(saved_);
    else screen::forgetFieldNumber();
  }
  FieldNumberScope(const FieldNumberScope&) = delete;
  FieldNumberScope& operator=(const FieldNumberScope&) = delete;

 private:
  bool declared_;
  int saved_ = 0;
};

// First start: asks for the registered user's name until one is given.
std::string askOwner() {
  screen::clearScreen();
  rt().editor.upDownLeave = true;  // stays on for the rest of the run
  screen::ZWINDOW(4, 10, 8, 14, 70);
  const std::string& message = rt().settings.text(slot::MessageColour);
  screen::sayIn(11, 30, "Initial Installation", message);
  screen::sayIn(13, 10, "Registered User:", message);
  screen::setColour(rt().settings.text(slot::StandardColour));

  screen::GetArgs get;
  get.row = 13;
  get.col = 27;
  get.message = "Enter Name to be PERMANENTLY imbedded in all report titles";
  get.validation = [](const Value& v) {
    if (screen::trim(v.text()).empty()) return screen::ZERRORBEEP("Must Enter A Company Name");
    return true;
  };
  std::string name;
  // Esc and Up skip the validation of the field editor; the name is required all the same.
  while (screen::trim(name).empty()) {
    get.value = Value(std::string(kOwnerWidth, ' '));
    name = screen::ZGET(get).text();
    if (screen::trim(name).empty()) screen::ZERRORBEEP("Must Enter A Company Name");
  }
  return screen::padRight(name, kOwnerWidth);
}

// A stored colour code the screen can be drawn with: six colour digits ("0" to "?") and the
// exploding-windows letter. A file written before colours were stored ends after the owner;
// a damaged one holds anything.
bool usableColourCode(std::string_view code) {
  if (code.size() < 7) return false;
  for (std::size_t i = 0; i < 6; ++i)
    if (code[i] < '0' || code[i] > '?') return false;
  return code[6] == 'Y' || code[6] == 'N';
}

}  // namespace

bool isUpgradeWord(std::string_view word) { return word == "U" || word == "u"; }

bool isMonochromeWord(std::string_view word) { return !word.empty() && (word[0] == 'M' || word[0] == 'm'); }

StationChoice chooseStation(int station, std::string_view userName, std::string_view user) {
  if (station != 0) return {("STAT" + std::to_string(station) + "AAA").substr(0, 7), true};
  std::string_view value = userName.empty() ? user : userName;
  if (value.empty()) return {"STAT0", false};
  // Cut to seven characters with the A's appended, and only then trimmed: blanks among the
  // first seven stay in the name (made safe below).
  std::string name = screen::trim((std::string(value) + "AAAAAA").substr(0, 7));
  for (char& c : name) c = safeStationChar(c);
  if (name.empty()) return {"STAT0", true};
  return {name, true};
}

int STATION() { return rt().os.station; }
std::string ZFT_ORIGIN() { return rt().os.programPath; }

std::string ZUSER(std::string_view appId, const Value& dataPath, std::string_view version) {
  ShellState& s = sh();
  auto& settings = rt().settings;
  const std::string colourCode = screen::ZCOLORS();
  std::string contents(kOwnerWidth, ' ');
  const int station = STATION();

  FieldNumberScope fieldNumber;
  if (version != kVersion) {
    screen::ZDIALOGBOX("The Quorvin library you used does not match the generated code");
    throw ProgramEnd{1};
  }
  screen::setFieldNumber(0);
  settings.set(slot::AppId, std::string(appId));
  const std::string configName = std::string(appId) + ".CNF";

  // Deleted records are hidden by the table layer everywhere, and there is no status indicator
  // on the top line to switch off.

  store::ZDOSPATH(dataPath.isText() ? dataPath.text() : std::string());

  const bool mono = isMonochromeWord(s.word1) || isMonochromeWord(s.word2);
  settings.set(slot::ColourDisplay, !mono && rt().os.terminal->hasColour());
  if (!settings.flag(slot::ColourDisplay)) {
    if (settings.number(slot::MenuBorder) == 0) settings.set(slot::MenuBorder, 2);
    if (settings.number(slot::PopupBorder) == 0) settings.set(slot::PopupBorder, 1);
    settings.set(slot::Shadows, false);
  }
  settings.set(slot::HelpContext, settings.get(slot::AppId));

  const std::string configPath = store::dataFile(configName);
  // Read at once: the name is looked up on its own only when that fails (on a network share
  // every lookup is a round trip to the server).
  std::optional<std::string> read = store::readConfiguration(*rt().os.files, configPath);
  const bool exists = read || store::dataFileExists(configName);
  if (!read) {
    // First start. A file that exists but cannot be read is not overwritten: the name asked
    // for stays in effect for this run only.
    std::string owner = askOwner();
    settings.set(slot::Owner, owner);
    std::string record = store::configurationRecord(owner, colourCode);
    if (!exists) store::writeConfiguration(*rt().os.files, configPath, record);
    contents = record.substr(0, record.size() - 1);
  } else {
    contents = *read;
    settings.set(slot::Owner, contents.substr(0, kOwnerWidth));
    // Colours that are missing or not colour digits would draw the screen black on black or
    // worse, with no way left to reach Set Screen Colors: the standard colours take their place
    // in the file, the owner's name and anything after the code kept, and the user is told
    // once the main screen shows.
    const std::string stored = contents.size() > kOwnerWidth ? contents.substr(kOwnerWidth, 7) : std::string();
    if (!usableColourCode(stored)) {
      contents = screen::padRight(contents.substr(0, kOwnerWidth), kOwnerWidth) +
                 std::string(screen::kDefaultColourCode) +
                 (contents.size() > kOwnerWidth + 7 ? contents.substr(kOwnerWidth + 7) : std::string());
      (void)replaceInConfiguration(static_cast<int>(kOwnerWidth) + 1, screen::kDefaultColourCode);
      s.coloursReplaced = true;
    }
    screen::ZCOLORS(contents.substr(kOwnerWidth));
  }

  screen::SETKEY(key::F1, {});
  const std::string code = contents.size() > kOwnerWidth ? contents.substr(kOwnerWidth) : std::string();
  screen::ZCOLORS(code);
  // A monochrome screen applies its fixed colours whatever the code, but the exploding-windows
  // choice stored with it is the user's and holds here too.
  if (!settings.flag(slot::ColourDisplay) && code.size() >= 7) {
    std::string& current = rt().colour.colourCode;
    if (current.size() >= 7) current[6] = code[6];
    settings.set(slot::Exploding, code[6] == 'Y');
  }

  StationChoice choice = chooseStation(station, rt().os.getenv("USERNAME"), rt().os.getenv("USER"));
  // Network mode is decided here, once, for the whole run: the settings store's network flag is
  // what the file layer reads when it opens a table.
  settings.set(slot::Network, choice.network);
  store::setWorkFileNames(choice.name);
  screen::clearScreen();
  return choice.name;
}

}  // namespace kv::shell
