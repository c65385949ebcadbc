/*
 * Sends a file's bytes as they are to the print service's destination 0, as one job titled with
 * the path. The file is read whole before a job is opened, so an unreadable one starts no job.
 */
#include "output/print_file.h"

#include <memory>

#include "platform/file.h"
#include "screen/draw.h"
#include "screen/message_box.h"
#include "screen/output_state.h"
#include "screen/runtime.h"

namespace kv::output {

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
  const platform::Destination where = printers->destination(0);
  platform::JobOptions options;
  options.title = path;
  platform::IoResult r;
  std::unique_ptr<platform::PrintJob> job = printers->open(where, options, &r);
  std::string went;
  if (job) r = job->write(bytes);
  // finish runs only after a successful write. r carries the first failure to the message below,
  // and went is used only once the whole job has succeeded.
  if (job && r) r = job->finish(&went);
  if (!job || !r) {
    screen::printingStopped(r.message);
    return false;
  }
  screen::output().lastWhere = went;
  screen::keepMessage("Output went to " + went);
  return true;
}

}  // namespace kv::output
