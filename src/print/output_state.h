// Where output goes: the screen or the printer. Positioned output (write at a row and column)
// goes to the current device; line output (a line, or text without a new line) goes to the
// screen while console echo is on and to the printer while printer echo is on. The printer head
// (printer_head.h) keeps the printer's row and column.
//
// A printer receives its bytes through a job of the platform's print service, opened by the
// first byte and ended in one of three ways:
// - routed printing (spooling.h): ZSPOOLOFF ends it; a network printer's job is handed to its
//   queue when the capture ends;
// - direct printing (the fixed reports): the report puts the device on the printer and back on
//   the screen; back on the screen outside routed printing ends the job;
// - a route (OutputRoute) installed by the caller, such as an output file, takes every job
//   instead of the printer until it is removed.
// When a job ends the message line says where the output went. A write or hand-over that fails
// ends the job at once (nothing half-written is left claiming to be complete), tells the user
// the destination and the reason in a message box, and every later printer byte of that job is
// dropped; printerFailed() lets a report stop there.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/printer.h"
#include "print/printer_head.h"

namespace kv::print {

enum class Device { Screen, Printer };

// A destination that takes the jobs instead of the printer (an output file).
struct OutputRoute {
  std::function<std::string()> problem;  // "" when it can take a job
  std::function<std::unique_ptr<platform::PrintJob>(const platform::JobOptions&, platform::IoResult*)> open;
};

// A network printer's job as the capture routines set it up (spooling.h): the printer it goes
// to, its copies and banner page. The last values stay for the whole run.
struct NetworkJob {
  int printer = 1;  // the network printer, 1 to 8
  int copies = 1;
  bool banner = false;     // a banner page first, titled with bannerText when it is not empty
  std::string bannerText;  // at most 13 characters
  int localPort = 0;       // kept as given; a job goes where its printer's destination says
  int flushTicks = 0;      // kept as given (clock ticks)
  bool operator==(const NetworkJob&) const = default;
};

struct OutputState {
  Device device = Device::Screen;
  bool printerEcho = false;
  bool consoleEcho = true;
  PrinterHead head;
  bool capture = false;                    // the capture flag: a network job is open (ZSPOOLON .. ZSPOOLOFF)
  bool capturing = false;                  // SPOOL_(0) started a capture that SPOOL_(1) has not ended
  std::optional<std::string> savedScreen;  // the screen under a screen report
  NetworkJob network;                      // kept for the whole run
  platform::JobOptions jobOptions;         // the next job's format (plain text, width ...)
  std::optional<OutputRoute> route;
  std::unique_ptr<platform::PrintJob> job;
  bool failed = false;    // the current job failed; its remaining bytes are dropped
  std::string failure;    // why the last job failed
  std::string lastWhere;  // where the last finished job went
  std::string pending;    // the bytes of one positioned write or line, kept to spare allocations
};

OutputState& output();

Device outputDevice();
// Switches positioned output. Back to the screen outside routed printing ends a direct job.
void setDevice(Device device);
void setPrinterEcho(bool on);
void setConsoleEcho(bool on);

// Moves to (row, col) on the current device: the screen cursor, or the printer head.
void devPos(int row, int col);
// Writes text where the current device stands.
void devOut(std::string_view text);
// devPos, then devOut: on the printer the move and the text go out as one write.
void devPosOut(int row, int col, std::string_view text);
// A text at a column of a row.
struct PlacedText {
  int col;
  std::string_view text;
};
// devPosOut of each text on the row, in order: on the printer the whole row goes out as one write.
void devRowOut(int row, std::span<const PlacedText> texts);
// A page eject on the printer.
void pageEject();
// Line output: a new line, then the text (one printer row: CR LF first).
void printLine(std::string_view text);
// Line output without a new line.
void printText(std::string_view text);
// Bytes straight to the printer (control strings); false once the job failed.
bool printerWrite(std::string_view bytes);

// "" when the destination of the next job (a route, the captured network printer or the local
// printer) is ready, else why it is not.
std::string printerProblem();

// Whether the current (or last) job failed; the reason is output().failure.
bool printerFailed();
// Ends the open job, if any, and says on the message line where it went; false when the
// hand-over failed (shown). Nothing printed: true, no message.
bool endPrintJob();

// Tells the user that a job stopped and why: a message box that stays until a key (nothing was
// printed, and a box that closed by itself would leave nothing saying so), then the same text
// kept on the message line (keepMessage, draw.h).
void printingStopped(const std::string& why);

// Text on the message line from column 2, filled to 77 characters, on the screen whatever the
// device, in the current colour.
void outputMessage(std::string_view text);

}  // namespace kv::print
