/*
 * Runs a report's output from a printer configuration: the constructor checks the configuration,
 * fills the shared output state and starts the output, and finish closes it. The job options and
 * any file route are placed in that state before ZREPORTS starts the output, and are cleared when
 * it ends. Setup codes precede the report's text and reset codes follow it. The destructor calls
 * finish, so a report left early is still closed.
 */
#include "print/report_output.h"

#include <algorithm>
#include <cmath>

#include "print/output_file.h"
#include "print/output_state.h"
#include "print/output_text.h"
#include "print/spooling.h"
#include "screen/draw.h"
#include "screen/message_box.h"

namespace kv::print {

namespace {

std::string textOf(const table::WorkArea& a, std::string_view field) {
  const values::Value v = a.value(field);
  return v.isText() ? v.text() : std::string();
}

int numberOf(const table::WorkArea& a, std::string_view field, int fallback) {
  const values::Value v = a.value(field);
  // A positive number loses its fraction, so 80.9 gives 80; zero, a negative number or a
  // non-number gives the fallback.
  return v.isNumber() && v.number() > 0 ? static_cast<int>(v.number()) : fallback;
}

}  // namespace

PrinterConfig configFromRecord(const table::WorkArea& a) {
  PrinterConfig c;
  c.id = screen::trimRight(textOf(a, "pcno"));
  c.name = screen::trimRight(textOf(a, "prnname"));
  const values::Value n = a.value("printern");
  c.printerGiven = n.isNumber();
  // Meaningful only when printerGiven is true, which the ReportOutput constructor tests first.
  c.printer = n.number();
  c.reset = screen::trimRight(textOf(a, "prnreset"));
  for (int i = 0; i < 3; ++i) {
    const std::string k = std::to_string(i + 1);
    c.levels[static_cast<std::size_t>(i)] = {screen::trimRight(textOf(a, "prnlev" + k)), numberOf(a, "prnw" + k, 80),
                                             numberOf(a, "prnlen" + k, 66)};
  }
  c.outputFile = screen::trim(textOf(a, "outfile"));
  return c;
}

// The level is clamped before it becomes an index: 0 selects the first entry and 7 the third.
ReportOutput::ReportOutput(const PrinterConfig& config, int level, std::string title)
    : config_(config), level_(config.levels[static_cast<std::size_t>(std::clamp(level, 1, 3) - 1)]) {
  const std::string who = "Printer configuration " + (config.id.empty() ? std::string("(no id)") : config.id);
  // Cleared first, so that an earlier report's failure is not taken for this one's.
  print::output().failure.clear();
  // The comparison with floor refuses fractions such as 2.5, so the later cast to int loses
  // nothing.
  if (!config.printerGiven || config.printer < 0 || config.printer > 9 ||
      config.printer != std::floor(config.printer)) {
    print::output().failure = who + " has no printer number from 0 to 9";
    screen::ZDIALOGBOX(print::output().failure);
    return;
  }
  const int printer = static_cast<int>(config.printer);
  toFile_ = !config.outputFile.empty();
  if (toFile_) {
    // A file marked as chosen skips the configuration's own check, but outputFileProblem below
    // applies to both kinds.
    const std::string outside = config.outputFileChosen ? std::string() : configOutputFileProblem(config.outputFile);
    if (!outside.empty()) {
      print::output().failure = who + ": " + outside;
      screen::ZDIALOGBOX(print::output().failure);
      return;
    }
    if (const std::string problem = outputFileProblem(config.outputFile); !problem.empty()) {
      print::output().failure = "Cannot write the output file " + config.outputFile + ": " + problem;
      screen::ZDIALOGBOX(print::output().failure);
      return;
    }
  } else {
    // A malformed string brings a message but does not stop the report.
    for (const std::string* s : {&config_.reset, &level_.setup})
      if (print::malformedControlString(*s))
        screen::ZDIALOGBOX(who + ": a backslash in \"" + *s + "\" is not followed by three digits");
  }

  print::OutputState& o = print::output();
  // Reset or setup codes put control bytes into the job, so it is then not declared plain text.
  const bool controls = !toFile_ && (!config.reset.empty() || !level_.setup.empty());
  o.jobOptions = {};
  o.jobOptions.title = std::move(title);
  o.jobOptions.plainText = !controls;
  o.jobOptions.lineWidth = level_.width;
  o.jobOptions.pageLength = level_.length;
  if (toFile_) o.route = outputFileRoute(config.outputFile, level_.width);
  // A file takes the place of the printer, whatever the number says.
  screen_ = !toFile_ && printer == 9;
  // With an output file the number is replaced by 0, so a configured 9 does not lead to the
  // screen.
  const int routedTo = toFile_ ? 0 : printer;
  started_ = print::ZREPORTS(routedTo);
  if (!started_) {
    o.route.reset();
    (void)print::ZSPOOLOFF();  // an aborted network start still has its capture open
    return;
  }
  if (!screen_ && !toFile_ && !level_.setup.empty()) (void)print::printerWrite(print::STOACS(level_.setup));
}

ReportOutput::~ReportOutput() { (void)finish(); }

bool ReportOutput::finish(bool complete) {
  if (!started_) return false;
  // Cleared before the closing steps, so the destructor's call after an explicit finish does
  // nothing; a second call returns false.
  started_ = false;
  print::OutputState& o = print::output();
  if (!complete) {
    // An incomplete report drops its job here, before endPrintJob, and sends no reset codes.
    o.job.reset();
  } else if (!screen_ && !toFile_ && !config_.reset.empty() && !print::printerFailed()) {
    (void)print::printerWrite(print::STOACS(config_.reset));
  }
  // The job is handed over here rather than inside ZREPORTS, so that a failed hand-over (a full
  // disk at the rename, a queue that refuses the job) is known to the report.
  const bool handed = print::endPrintJob();
  (void)print::ZREPORTS();
  o.route.reset();
  o.jobOptions = {};  // a screen report's end does not pass through ZSPOOLOFF
  // An incomplete report returns false whatever endPrintJob answered.
  return complete && handed;
}

// Also false once finish has run, since that clears started_.
bool ReportOutput::ok() const { return started_ && !print::printerFailed(); }

}  // namespace kv::print
