// Printers and print queues as the program reaches them. An output destination is one of three
// things: a character device (a USB or parallel-port printer, or anything that reads like one),
// a print server queue by name, or a folder that receives one file per job. Printer numbers map
// onto destinations through the environment:
//
//   printer 0 (local)  KOVASTO_PRINTER; unset: the print server's default queue when a server
//                      answers and has one, else the folder "printout/" in the data folder
//   printers 1 to 8    KOVASTO_PRINTER1 ... KOVASTO_PRINTER8; unset: as printer 0
//
// A value ending in "/" names a folder (made on first use when the folder it is in exists), one
// containing another "/" a device, anything else a queue. Jobs reach a queue through the server's client library, never
// through a command.
//
// A job collects what is printed and is handed over by finish(); a job destroyed unfinished is
// abandoned and leaves nothing behind that looks complete (a queue gets nothing, a folder keeps
// no file). Every write and the hand-over report failures with the destination and the reason.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace kv::platform {

struct Destination {
  enum class Kind { Device, Queue, Folder };
  Kind kind = Kind::Folder;
  std::string name;     // the device path, the queue name or the folder path (ending in "/")
  bool create = false;  // a folder made on first use when the folder it is in exists
  bool operator==(const Destination&) const = default;
  // How messages name it: "/dev/usb/lp0", "queue office", "folder printout/".
  std::string describe() const;
};

// What a job is handed over with.
struct JobOptions {
  std::string title = "kovasto";  // the job name on the server, a banner's text
  int copies = 1;
  bool banner = false;
  // Text with no printer control strings: a queue gets it as text laid out to fit lineWidth
  // columns and pageLength lines on its paper, a folder gets it as UTF-8. Otherwise the bytes
  // go to the printer as they are (raw).
  bool plainText = false;
  int lineWidth = 80;
  int pageLength = 66;
  bool operator==(const JobOptions&) const = default;
};

class PrintJob {
 public:
  virtual ~PrintJob() = default;  // unfinished: abandoned, see above
  // Sends or keeps bytes (code page 437); a failure names the destination and the reason.
  virtual IoResult write(std::string_view bytes) = 0;
  // Hands the whole job over; on success where says where it went ("printout/kovasto-....txt",
  // "queue office, job 12", "/dev/usb/lp0").
  virtual IoResult finish(std::string* where) = 0;
};

class PrintService {
 public:
  virtual ~PrintService() = default;
  // The destination of printer number 0 to 8.
  virtual Destination destination(int printer) = 0;
  // "" when the destination is ready to print, else why not ("queue office is stopped").
  virtual std::string problem(const Destination& where) = 0;
  // Opens a job; nullptr with *error set when the destination cannot take one.
  virtual std::unique_ptr<PrintJob> open(const Destination& where, const JobOptions& options, IoResult* error) = 0;
};

// Reads a destination as the environment variables give it.
Destination parseDestination(std::string_view text);

// The numbering above over an environment lookup. defaultQueue gives the print server's
// default queue ("" when no server answers or it has none); dataFolder ends in "/".
Destination destinationFor(int printer, const std::function<std::string(const std::string&)>& getenv,
                           const std::function<std::string()>& defaultQueue, const std::string& dataFolder);

// The real printers of this machine, over the given environment lookup and data folder.
std::unique_ptr<PrintService> systemPrintService(std::function<std::string(const std::string&)> getenv,
                                                 std::string dataFolder);

// The parts the system service is made of, also used on their own by tests.
std::string deviceProblem(const std::string& path);
// A device path that names a plain file replaces it whole (openFileJob).
std::unique_ptr<PrintJob> openDeviceJob(const std::string& path, IoResult* error);
// Writes into what path names (a device, a FIFO), never replacing it; noReader completes the
// message when nothing reads from it ("has no printer attached").
std::unique_ptr<PrintJob> openInPlaceJob(const std::string& path, const std::string& noReader, IoResult* error);
// The job that ends as the file path (following a link): a device or FIFO is written in place, a
// regular file or a new name is written beside and renamed over it at finish() with the old
// file's owner, group and mode. A folder is refused.
std::unique_ptr<PrintJob> openFileJob(FileSystem& fs, const std::string& path, IoResult* error);
std::string folderProblem(const Destination& folder);
std::unique_ptr<PrintJob> openFolderJob(const Destination& folder, const JobOptions& options, IoResult* error);
std::string queueProblem(const std::string& queue);
std::unique_ptr<PrintJob> openQueueJob(const std::string& queue, const JobOptions& options, IoResult* error);
// The print server's default queue, "" when no server answers or none is set.
std::string defaultQueue();

}  // namespace kv::platform
