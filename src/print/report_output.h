// Routed printing through a printer configuration: the one way a report reaches a printer, a
// print queue, an output file or the screen. A report makes a ReportOutput with its
// configuration and print level, prints its lines (output_state.h) while ok(), and the
// object's end finishes the job on every way out; finish() ends it early and tells whether the
// whole output reached its destination.
//
// At the start the configuration's printer number picks the destination (0 local, 1 to 8
// network printer, 9 the screen), the level's setup string goes to the printer, and the job is
// raw when the configuration has control strings, else plain text fitting the level's line
// width and page length. At the end the reset string goes out and the job is handed over.
// With an output file the job goes to the file instead, without control strings (a file is no
// printer to set up); a configuration's output file outside the data folder is refused.
#pragma once

#include <array>
#include <string>

#include "table/work_area.h"

namespace kv::print {

struct PrintLevel {
  std::string setup;  // control string as typed
  int width = 80;     // characters per line
  int length = 66;    // lines per page
};

struct PrinterConfig {
  std::string id, name;
  double printer = 0;        // the stored printer number; 0-9 are valid
  bool printerGiven = true;  // false when the stored number is not a number
  std::string reset;
  std::array<PrintLevel, 3> levels;
  std::string outputFile;  // trimmed; "" none
  // The output file was named by the caller (--output), not by the shared configuration: it may
  // lie anywhere. A configuration's own must be a name inside the data folder.
  bool outputFileChosen = false;
};

// The configuration of the current record of a prnlist work area.
PrinterConfig configFromRecord(const table::WorkArea& prnlist);

class ReportOutput {
 public:
  // Starts the job (level 1 to 3). Not ok when the configuration cannot print (a printer number
  // outside 0-9, an output file that cannot be written: shown in a message box) or the user
  // aborted at the readiness question. A control string with a backslash that is not followed
  // by three digits is pointed out in a message box and sent as it decodes.
  ReportOutput(const PrinterConfig& config, int level, std::string title = "kovasto");
  ~ReportOutput();
  ReportOutput(const ReportOutput&) = delete;
  ReportOutput& operator=(const ReportOutput&) = delete;

  // Whether the report should go on printing: started and no write has failed.
  bool ok() const;
  // Ends the job: hands it over when complete, else abandons it (a report cut short leaves no
  // file in the output file's place and sends nothing to a queue). True when the whole output was
  // handed over; otherwise the reason is print::output().failure (shown). Later calls: false.
  bool finish(bool complete = true);
  const PrintLevel& level() const { return level_; }
  bool toScreen() const { return screen_; }

 private:
  PrinterConfig config_;
  PrintLevel level_;
  bool started_ = false;
  bool screen_ = false;
  bool toFile_ = false;
};

}  // namespace kv::print
