/*
 * Offers the user's manual for viewing and for printing, as two separate yes/no questions. MAN
 * puts up its window, has manualFile find the text once, then asks each question through a pop-up
 * and hands the path to the viewer or to printManual. The help context and the window are changed
 * for the length of the call and put back before it returns.
 */
#include "output/manual.h"

#include <filesystem>

#include "help/help_files.h"
#include "screen/colour_string.h"
#include "screen/dialog.h"
#include "screen/draw.h"
#include "screen/runtime.h"
#include "screen/settings.h"
#include "screen/window.h"
#include "output/text_viewer.h"

namespace kv::output {

namespace {

constexpr const char* kManual = "MANUAL.TXT";

bool ask(std::string title) {
  screen::PopArgs q;
  q.top = 15;
  q.left = 5;
  q.title = std::move(title);
  q.items = {"Yes", "No"};
  q.current = true;
  return screen::ZPOP(std::move(q)).logical();
}

}  // namespace

// The error_code form of is_regular_file returns false instead of throwing when a path cannot be
// examined, and a folder of that name does not count. The current folder wins when both places
// hold the file.
std::string manualFile() {
  std::error_code ec;
  if (std::filesystem::is_regular_file(kManual, ec)) return kManual;
  const std::string beside = help::helpHome() + kManual;
  if (std::filesystem::is_regular_file(beside, ec)) return beside;
  return {};
}

// The local printer destination belongs to the printing routines; until they are wired in here
// the manual is not printed and the user is told so.
bool printManual(const std::string&) {
  screen::ZALERT("Printing is not available yet");  // on the message line for two seconds
  return false;
}

int MAN() {
  // set hands back the previous value, which is kept so that the interrupted screen's help topic
  // can return at the end.
  auto& settings = screen::rt().settings;
  // The manual's own topic while it runs.
  const values::Value context = settings.set(screen::slot::HelpContext, values::Value("MAN"));
  const int window = screen::ZNEWWINDOW(5, 4, 10, 13, 70);
  const std::string& message = settings.text(screen::slot::MessageColour);
  screen::sayIn(6, 12, "This option will print out the user's manual.  It is", message);
  screen::sayIn(7, 12, "best to use tractor feed paper and your printer must", message);
  screen::sayIn(8, 12, "be able to print ASCII characters.  This manual will", message);
  screen::sayIn(9, 12, "take about 70 pages to print.", message);
  screen::sayIn(11, 13, ">>>> Please make sure your printer is on and ready <<<<", message);
  screen::setColour(settings.text(screen::slot::StandardColour));

  // One lookup serves both questions; an empty path is reported only after a Yes.
  const std::string file = manualFile();
  if (ask("View Manual On Screen?")) {
    screen::clearRect(22, 0, 22, 79);
    if (file.empty()) screen::ZDIALOGBOX("The manual MANUAL.TXT is not there");
    else AD_BROWSEF(file);
  }
  if (ask("Print User Manual")) {
    if (file.empty()) screen::ZDIALOGBOX("The manual MANUAL.TXT is not there");
    else printManual(file);
  }
  screen::ZREVWINDOW(window);
  settings.set(screen::slot::HelpContext, context);
  return 1;
}

}  // namespace kv::output
