/*
 * Loads a file into memory and sends it as a single write through the route to destination 0.
 * Reading comes first, so a file that cannot be read opens no job. Success records the destination
 * in the shared output state and in the kept message.
 */
#include "print/print_file.h"

#include <memory>

#include "platform/file.h"
#include "print/output_state.h"
#include "print/printer_route.h"
#include "screen/draw.h"
#include "screen/message_box.h"
#include "screen/runtime.h"

namespace kv::print {

namespace {

platform::IoResult readWhole(const std::string& path, std::string* bytes) {
  return platform::readWholeFile(screen::files(), path, bytes);
}

}  // namespace

bool printFileUnchanged(const std::string& path) {
  std::string bytes;
  if (const platform::IoResult r = readWhole(path, &bytes); !r) {
    screen::ZDIALOGBOX("Cannot print " + path + ": " + r.message);
    return false;
  }
  platform::PrintService* printers = screen::rt().os.printer;
  if (!printers) {
    screen::ZDIALOGBOX("Cannot print " + path + ": no printer is set up on this station");
    return false;
  }
  const OutputRoute local = printerRoute(*printers, printers->destination(0));
  platform::JobOptions options;
  options.title = path;
  platform::IoResult r;
  std::unique_ptr<platform::PrintJob> job = local.open(options, &r);
  std::string went;
  // r carries the outcome from step to step: finish runs only after a successful write, and
  // otherwise the job is destroyed unfinished.
  if (job) r = job->write(bytes);
  if (job && r) r = job->finish(&went);
  if (!job || !r) {
    print::printingStopped(r.message);
    return false;
  }
  print::output().lastWhere = went;
  screen::keepMessage("Output went to " + went);
  return true;
}

}  // namespace kv::print
