#include "output/manual.h"

#include "help/help_files.h"
#include "output/text_viewer.h"
#include "print/print_file.h"
#include "screen/colour_string.h"
#include "screen/draw.h"
#include "screen/message_box.h"
#include "screen/pick_list.h"
#include "screen/runtime.h"
#include "screen/settings.h"
#include "screen/window.h"

namespace kv::output {

namespace {

constexpr const char* kManual = "MANUAL.TXT";

// A Yes/No question with Yes offered first. Esc gives the offered answer, except where Yes would
// start a long print: there Esc, a key pressed to get away, answers No.
bool ask(std::string title, bool escapeSaysNo = false) {
  screen::PopArgs q;
  q.top = 15;
  q.left = 5;
  q.title = std::move(title);
  q.items = {"Yes", "No"};
  q.current = true;
  const bool yes = screen::ZPOP(std::move(q)).logical();
  if (escapeSaysNo && screen::console().lastKey() == screen::rt().settings.number(screen::slot::CancelKey))
    return false;
  return yes;
}

}  // namespace

std::string manualFile() {
  platform::FileSystem& fs = screen::files();
  if (fs.kind(kManual) == platform::FileKind::Regular) return kManual;
  const std::string beside = help::helpHome() + kManual;
  if (fs.kind(beside) == platform::FileKind::Regular) return beside;
  return {};
}

// The manual goes to the local printer exactly as it is stored: it is already laid out in pages
// of plain lines, and the message line says where it went.
bool printManual(const std::string& path) { return print::printFileUnchanged(path); }

int MAN() {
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

  const std::string file = manualFile();
  if (ask("View Manual On Screen?")) {
    screen::clearRect(22, 0, 22, 79);
    if (file.empty()) screen::ZDIALOGBOX("The manual MANUAL.TXT is not there");
    else AD_BROWSEF(file);
  }
  if (ask("Print User Manual", true)) {
    if (file.empty()) screen::ZDIALOGBOX("The manual MANUAL.TXT is not there");
    else printManual(file);
  }
  screen::ZREVWINDOW(window);
  settings.set(screen::slot::HelpContext, context);
  return 1;
}

}  // namespace kv::output
