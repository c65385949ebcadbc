// Direct printing, as the fixed reports print: the device is the printer from the start to the
// end of the report, with no readiness test, and the job goes to the local printer (printer 0)
// through a route whose jobs collect what the report writes (printer_route.h), unless the caller
// installed a route of its own (an output file).
#pragma once

#include "platform/printer.h"

namespace kv::print {

// For its lifetime: the next job's format, the device on the printer and console echo off from
// the start; at the end (on every way out) the device back on the screen, which hands the job over
// and says on the message line where it went (nothing printed: no job, no message). Printer and
// console echo stay as the report left them.
class DirectPrint {
 public:
  explicit DirectPrint(const platform::JobOptions& job);
  ~DirectPrint();
  DirectPrint(const DirectPrint&) = delete;
  DirectPrint& operator=(const DirectPrint&) = delete;

  // Whether the job starts on a fresh sheet (a print queue, a printer folder), so that a page
  // eject before the first page would only waste one; a printer device needs it to move
  // continuous paper on.
  bool freshSheet() const { return freshSheet_; }

 private:
  bool ownRoute_ = false;
  bool freshSheet_ = false;
};

}  // namespace kv::print
