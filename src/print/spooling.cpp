#include "print/spooling.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "print/output_state.h"
#include "screen/colour_string.h"
#include "screen/draw.h"
#include "screen/key_wait.h"
#include "screen/runtime.h"
#include "screen/settings.h"
#include "values/text_case.h"

namespace kv::print {

namespace {

int number(const values::Value& v) { return v.isNumber() ? static_cast<int>(v.number()) : 0; }

// Asks until the printer is ready: false after "A", true when ready or after "I". The reason
// the printer gives stands on the row under the question, so a wrong queue name or an
// unplugged cable can be told apart; the row is put back afterwards.
bool readinessLoop(int printer) {
  std::string problem = printerProblem();
  if (problem.empty()) return true;
  if (!screen::rt().attended) {  // nobody to answer: the run stops with the reason
    output().failure = problem;
    return false;
  }
  platform::ScreenBuffer& b = screen::buffer();
  const int reasonRow = std::min(screen::ZMSGLINE() + 1, platform::kRows - 1);
  const std::string under = b.save(reasonRow, 0, reasonRow, 79);
  const std::string who = printer == 0 ? "Local printer" : "Network printer number" + std::to_string(printer);
  bool go = true;
  while (!problem.empty()) {
    outputMessage(who + " is not ready. A=Abort, I=Ignore, any other key to try again");
    screen::sayIn(reasonRow, 2, screen::padRight(problem, 77), screen::rt().settings.text(screen::slot::MessageColour));
    const int key = screen::ZWAIT();
    const int answer = key > 0 && key < 256 ? values::upperAscii(key) : 0;
    if (answer == 'A') {
      go = false;
      break;
    }
    if (answer == 'I') break;
    problem = printerProblem();
  }
  b.restore(reasonRow, 0, reasonRow, 79, under);
  screen::console().show();
  return go;
}

}  // namespace

bool ZREPORTS(int printer) {
  OutputState& o = output();
  if (printer == 9) {
    o.savedScreen = screen::buffer().save(0, 0, platform::kRows - 1, platform::kCols - 1);
    screen::clearScreen();
    return true;
  }
  if (!ZSPOOLON(printer)) return false;
  setDevice(Device::Screen);
  outputMessage("Press any key to abort report");
  setDevice(Device::Printer);
  return true;
}

bool ZREPORTS() {
  OutputState& o = output();
  if (o.savedScreen) {
    screen::buffer().restore(0, 0, platform::kRows - 1, platform::kCols - 1, *o.savedScreen);
    o.savedScreen.reset();
    screen::console().show();
    return true;
  }
  (void)ZSPOOLOFF();
  return true;
}

bool ZSPOOLON(int printer) {
  OutputState& o = output();
  setDevice(Device::Screen);
  o.head = {};
  o.failed = false;
  o.failure.clear();
  if (printer > 0) {
    // The printer's job without a banner page, its copies as the run left them. Without a print
    // service the job goes to the local printer, as a station without network printers would
    // print it.
    o.network.printer = printer;
    o.network.localPort = 0;
    o.network.flushTicks = 0;
    o.network.banner = false;
    (void)SPOOL_(0);
    o.capture = true;
  }
  if (!readinessLoop(printer)) return false;
  setPrinterEcho(true);
  outputMessage("Printing report. Please wait...");
  setDevice(Device::Printer);
  setConsoleEcho(false);
  screen::rt().settings.set(screen::slot::Printing, true);
  return true;
}

int ZSPOOLOFF() {
  OutputState& o = output();
  screen::rt().settings.set(screen::slot::Printing, false);
  if (o.capture) {
    (void)SPOOL_(1);
    o.capture = false;
  }
  o.head = {};
  setConsoleEcho(true);
  setPrinterEcho(false);
  setDevice(Device::Screen);
  (void)endPrintJob();  // the local printer's job, when the device was already on the screen
  o.jobOptions = {};
  return 0;
}

bool SETSPOOL_(const std::vector<values::Value>& args) {
  if (args.size() < 2) return false;
  NetworkJob& job = output().network;
  job.localPort = number(args[0]);
  job.printer = number(args[1]) + 1;  // the routine counts the server's printers from 0
  if (args.size() >= 3) {
    job.flushTicks = number(args[2]);
    if (args.size() == 3) job.banner = false;
  }
  if (args.size() >= 4) {
    const std::string banner = args[3].isText() ? args[3].text() : std::string();
    job.banner = !banner.empty();
    if (!banner.empty()) job.bannerText = banner.substr(0, 13);
  }
  return screen::rt().os.printer != nullptr;
}

bool SPOOL_(const values::Value& function) {
  OutputState& o = output();
  switch (number(function)) {
    case 0: o.capturing = true; return screen::rt().os.printer != nullptr;
    case 1: {
      const bool handed = endPrintJob();
      o.capturing = false;
      return handed;
    }
    default: return false;
  }
}

}  // namespace kv::print
