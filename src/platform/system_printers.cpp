/*
 * Chooses where the output of a numbered printer goes, then hands readiness checks and jobs to the
 * code for that kind of destination. The choice tries the settings first, then the default queue,
 * then a folder. The kind stored in the destination is what later selects the device, queue or
 * folder function.
 */
#include <cstdlib>
#include <utility>

#include "platform/printer.h"

namespace kv::platform {

std::string Destination::describe() const {
  switch (kind) {
    case Kind::Device: return name;
    case Kind::Queue: return "queue " + name;
    case Kind::Folder: return "folder " + name;
  }
  return name;
}

// The last character is tested first because a folder path holds a '/' too: "lists/" is a folder,
// "/dev/lp0" a device, "laser" a queue. Empty text would give a queue without a name, so
// destinationFor tests for it before calling.
Destination parseDestination(std::string_view text) {
  Destination d;
  d.name = std::string(text);
  if (!text.empty() && text.back() == '/') {
    d.kind = Destination::Kind::Folder;
    d.create = true;  // as the default one, when the folder it is in exists
  } else if (text.find('/') != std::string_view::npos) {
    d.kind = Destination::Kind::Device;
  } else {
    d.kind = Destination::Kind::Queue;
  }
  return d;
}

// Printer 3 tries KOVASTO_PRINTER3, then KOVASTO_PRINTER; a number outside 1 to 8 starts at the
// second.
Destination destinationFor(int printer, const std::function<std::string(const std::string&)>& getenv,
                           const std::function<std::string()>& defaultQueue, const std::string& dataFolder) {
  if (printer >= 1 && printer <= 8) {
    const std::string named = getenv("KOVASTO_PRINTER" + std::to_string(printer));
    // A station without its own network printers prints them on the local printer.
    if (!named.empty()) return parseDestination(named);
  }
  const std::string local = getenv("KOVASTO_PRINTER");
  if (!local.empty()) return parseDestination(local);
  // Asked only when no setting decides, since the lookup may load the client library and wait for
  // the print server.
  const std::string queue = defaultQueue ? defaultQueue() : std::string();
  if (!queue.empty()) return {Destination::Kind::Queue, queue, false};
  // Without any printer the output still lands somewhere the user can find it.
  return {Destination::Kind::Folder, dataFolder + "printout/", true};
}

namespace {

class SystemPrintService final : public PrintService {
 public:
  SystemPrintService(std::function<std::string(const std::string&)> getenv, std::string dataFolder)
      : getenv_(std::move(getenv)), dataFolder_(std::move(dataFolder)) {
    // The fallback appends "printout/" directly, so the slash must be there. An empty folder stays
    // empty, otherwise the fallback would become "/printout/" at the root.
    if (!dataFolder_.empty() && dataFolder_.back() != '/') dataFolder_ += '/';
  }

  // Worked out anew on each call, so nothing is remembered between jobs.
  Destination destination(int printer) override { return destinationFor(printer, getenv_, defaultQueue, dataFolder_); }

  std::string problem(const Destination& where) override {
    switch (where.kind) {
      case Destination::Kind::Device: return deviceProblem(where.name);
      case Destination::Kind::Queue: return queueProblem(where.name);
      case Destination::Kind::Folder: return folderProblem(where);
    }
    return {};
  }

  std::unique_ptr<PrintJob> open(const Destination& where, const JobOptions& options, IoResult* error) override {
    switch (where.kind) {
      case Destination::Kind::Device: return openDeviceJob(where.name, error);
      case Destination::Kind::Queue: return openQueueJob(where.name, options, error);
      case Destination::Kind::Folder: return openFolderJob(where, options, error);
    }
    return nullptr;
  }

 private:
  std::function<std::string(const std::string&)> getenv_;
  std::string dataFolder_;
};

}  // namespace

std::unique_ptr<PrintService> systemPrintService(std::function<std::string(const std::string&)> getenv,
                                                 std::string dataFolder) {
  return std::make_unique<SystemPrintService>(std::move(getenv), std::move(dataFolder));
}

}  // namespace kv::platform
