/*
 * Carries positioned and line output to the screen or into a print job, and keeps the printer head
 * in step with the bytes sent. The functions share one OutputState held by the runtime's layers.
 * Printer bytes all pass through printerWrite, which has openJob make the job on the first write
 * that is not empty. A failure drops the job and sets failed, and from then on writes return false
 * without opening another job until endPrintJob clears the flag.
 */
#include "print/output_state.h"

#include "print/printer_route.h"
#include "screen/alerts.h"
#include "screen/colour_string.h"
#include "screen/draw.h"
#include "screen/key_wait.h"
#include "screen/message_box.h"
#include "screen/runtime.h"
#include "screen/settings.h"

namespace kv::print {

namespace {

// Ends the current job after a failure: what it held is abandoned, the user told why.
void failJob(const std::string& why) {
  OutputState& o = output();
  // The job is destroyed without finish being called, so it is never handed over as complete.
  o.job.reset();
  o.failed = true;
  o.failure = why;
  printingStopped(why);
}

constexpr std::string_view kNoPrinter = "no printer is set up on this station";

// A capture sends the job to its network printer; otherwise it goes to the local printer.
int jobPrinter() {
  const OutputState& o = output();
  return o.capturing ? o.network.printer : 0;
}

platform::PrintJob* openJob() {
  OutputState& o = output();
  if (o.job) return o.job.get();
  // Without this test the next write after a failure would open a new job and print the rest of
  // the report as if it were whole.
  if (o.failed) return nullptr;
  platform::JobOptions options = o.jobOptions;
  // Set beforehand so that failJob has a reason to show when there is neither a route nor a print
  // service and open is never called.
  platform::IoResult error = platform::IoResult::failure(std::string(kNoPrinter));
  // Declared out here because route may point into it and is used after the block below.
  std::optional<OutputRoute> printer;
  const OutputRoute* route = o.route ? &*o.route : nullptr;
  if (platform::PrintService* printers = screen::rt().os.printer; !route && printers) {
    // A captured job carries the copies and banner of its network printer.
    if (o.capturing) {
      options.copies = o.network.copies;
      options.banner = o.network.banner;
      if (options.banner && !o.network.bannerText.empty()) options.title = o.network.bannerText;
    }
    printer = printerRoute(*printers, printers->destination(jobPrinter()));
    route = &*printer;
  }
  if (route) o.job = route->open(options, &error);
  if (!o.job) failJob(error.message);
  return o.job.get();
}

// The screen's share of line output: a new line scrolls the screen at its last row.
void consoleNewLine() {
  platform::ScreenBuffer& b = screen::buffer();
  int row = b.cursorRow() + 1;
  if (row > platform::kRows - 1) {
    b.scroll(0, 0, platform::kRows - 1, platform::kCols - 1, 1, screen::standardAttr());
    row = platform::kRows - 1;
  }
  b.setCursor(row, 0);
}

void consoleText(std::string_view text) {
  platform::ScreenBuffer& b = screen::buffer();
  screen::say(b.cursorRow(), b.cursorCol(), text);
}

}  // namespace

OutputState& output() { return screen::rt().layers.get<OutputState>(); }

Device outputDevice() { return output().device; }

void setDevice(Device device) {
  OutputState& o = output();
  // Read before the change: only a step from printer to screen ends a job, so setting the screen
  // twice does nothing more.
  const Device before = o.device;
  o.device = device;
  // Direct printing ends when the device goes back to the screen. Routed printing keeps its
  // job through such switches (a wait message on the screen) until ZSPOOLOFF.
  const bool routed = screen::rt().settings.flag(screen::slot::Printing) || o.capture || o.capturing;
  if (before == Device::Printer && device == Device::Screen && !routed) (void)endPrintJob();
}

void setPrinterEcho(bool on) { output().printerEcho = on; }
void setConsoleEcho(bool on) { output().consoleEcho = on; }

bool printerWrite(std::string_view bytes) {
  // Empty output opens no job, so a report that prints nothing leaves none behind.
  if (bytes.empty()) return !output().failed;
  platform::PrintJob* job = openJob();
  if (!job) return false;
  const platform::IoResult r = job->write(bytes);
  if (!r) {
    failJob(r.message);
    return false;
  }
  return true;
}

void devPos(int row, int col) {
  OutputState& o = output();
  if (o.device == Device::Screen) {
    screen::setCursor(row, col);
    return;
  }
  o.pending.clear();
  o.head.moveTo(row, col, o.pending);
  (void)printerWrite(o.pending);
}

void devOut(std::string_view text) {
  OutputState& o = output();
  if (o.device == Device::Screen) {
    consoleText(text);
    return;
  }
  (void)printerWrite(text);
  // The head moves on even when the write was dropped, so a report's row and column stay
  // consistent after a failure.
  o.head.advance(text);
}

void devPosOut(int row, int col, std::string_view text) {
  OutputState& o = output();
  if (o.device == Device::Screen) {
    screen::setCursor(row, col);
    consoleText(text);
    return;
  }
  // The buffer is shared and cleared before text is added, so text must not be a view into
  // pending.
  o.pending.clear();
  o.head.moveTo(row, col, o.pending);
  o.pending.append(text);
  (void)printerWrite(o.pending);
  o.head.advance(text);
}

void devRowOut(int row, std::span<const PlacedText> texts) {
  OutputState& o = output();
  if (o.device == Device::Screen) {
    for (const PlacedText& t : texts) {
      screen::setCursor(row, t.col);
      consoleText(t.text);
    }
    return;
  }
  o.pending.clear();
  for (const PlacedText& t : texts) {
    o.head.moveTo(row, t.col, o.pending);
    o.pending.append(t.text);
    // Each text advances the head before the next move is worked out, since moveTo starts from
    // where the head stands.
    o.head.advance(t.text);
  }
  (void)printerWrite(o.pending);
}

void pageEject() { (void)printerWrite(output().head.eject()); }

void printLine(std::string_view text) {
  OutputState& o = output();
  if (o.consoleEcho) {
    consoleNewLine();
    consoleText(text);
  }
  if (o.printerEcho) {
    o.pending.assign("\r\n", 2);
    o.pending.append(text);
    (void)printerWrite(o.pending);
    // The CR LF was put in by hand, not by moveTo, so the head is set here: after "Total" it
    // stands one row down at column 5.
    ++o.head.row;
    o.head.col = static_cast<int>(text.size());
  }
}

void printText(std::string_view text) {
  OutputState& o = output();
  if (o.consoleEcho) consoleText(text);
  if (o.printerEcho) {
    (void)printerWrite(text);
    o.head.advance(text);
  }
}

std::string printerProblem() {
  const OutputState& o = output();
  // Asks without opening a job; a route that has no problem function counts as ready.
  if (o.route) return o.route->problem ? o.route->problem() : std::string();
  platform::PrintService* printers = screen::rt().os.printer;
  if (!printers) return std::string(kNoPrinter);
  return printerRoute(*printers, printers->destination(jobPrinter())).problem();
}

bool printerFailed() { return output().failed; }

bool endPrintJob() {
  OutputState& o = output();
  // Remembered because the flag is cleared next, which lets a new job open; with the job already
  // dropped, this is what makes the result false.
  const bool failedBefore = o.failed;
  o.failed = false;
  if (!o.job) return !failedBefore;
  // Taken out of the state first, so the state holds no open job while finish runs and messages
  // are shown.
  std::unique_ptr<platform::PrintJob> job = std::move(o.job);
  std::string where;
  const platform::IoResult r = job->finish(&where);
  if (!r) {
    o.failure = r.message;
    printingStopped(r.message);
    return false;
  }
  o.lastWhere = where;
  screen::keepMessage("Output went to " + where);
  return true;
}

void printingStopped(const std::string& why) {
  const std::string text = "Printing stopped: " + why;
  // With nobody attending, the box is shown without the beep and the wait for a key, which would
  // hold up the run.
  if (!screen::rt().attended) {
    screen::ZDIALOGBOX(text);  // the caller reports it
    return;
  }
  screen::ZDIALOGBOX(text, [] {
    screen::ZERRORBEEP();
    (void)screen::ZWAIT();
    return values::Value(false);
  });
  screen::keepMessage(text);
}

void outputMessage(std::string_view text) {
  screen::say(screen::ZMSGLINE(), 2, screen::padRight(text, 77));
  screen::console().show();
}

}  // namespace kv::print
