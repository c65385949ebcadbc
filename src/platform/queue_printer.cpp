// Print server queues, reached through the server's client library (the server named by the
// usual client settings: CUPS_SERVER, the client configuration, the local socket).
//
// A job is kept in an unnamed temporary file while the report prints (the system removes it when
// it is closed, also when the program is killed), so a long report holds no more memory than a
// short one, and it is handed to the server in finish() as one job: an aborted report sends
// nothing and the server sees a job only once it is complete.
// A job with printer control strings goes raw; a plain text job goes as UTF-8 text with a
// character pitch and line spacing that fit its line width and page length on the paper, so
// that 132- and 136-column lists stay legible on a printer that takes no control strings.
//
// The client library is loaded when a job first needs a queue (its readiness, a job, the default
// queue), not when the program starts: it brings some thirty libraries of its own (encryption,
// network authentication, service discovery), and the program's start, the menu and every
// command that prints nothing would otherwise load them all. When it cannot be loaded, a queue's
// readiness and a job to a queue say so with the loader's reason, and there is no default queue,
// so the local printer falls back to its folder as it does when no server answers.
#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include <cups/cups.h>

#include "platform/cp437.h"
#include "platform/printer.h"

namespace kv::platform {

namespace {

// The library's calls the queues use, found once in the library loaded on first use.
struct ClientLibrary {
  decltype(&::cupsLastErrorString) lastErrorString = nullptr;
  decltype(&::httpConnect2) connect = nullptr;
  decltype(&::httpClose) close = nullptr;
  decltype(&::cupsServer) server = nullptr;
  decltype(&::ippPort) port = nullptr;
  decltype(&::cupsEncryption) encryption = nullptr;
  decltype(&::cupsAddOption) addOption = nullptr;
  decltype(&::cupsFreeOptions) freeOptions = nullptr;
  decltype(&::cupsGetOption) getOption = nullptr;
  decltype(&::cupsCreateJob) createJob = nullptr;
  decltype(&::cupsStartDocument) startDocument = nullptr;
  decltype(&::cupsWriteRequestData) writeRequestData = nullptr;
  decltype(&::cupsFinishDocument) finishDocument = nullptr;
  decltype(&::cupsCancelJob2) cancelJob = nullptr;
  decltype(&::cupsGetNamedDest) getNamedDest = nullptr;
  decltype(&::cupsFreeDests) freeDests = nullptr;
  std::string missing;  // why the library cannot be used; "" when every call was found
};

template <class F>
void find(void* handle, const char* name, F* call, std::string* missing) {
  *call = reinterpret_cast<F>(::dlsym(handle, name));
  if (!*call && missing->empty()) *missing = std::string("the print server's client library lacks ") + name;
}

ClientLibrary loadClientLibrary() {
  ClientLibrary lib;
  // Kept for the life of the process: jobs and their calls may come at any time.
  void* handle = ::dlopen(KOVASTO_PRINT_CLIENT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    lib.missing = std::string("the print server's client library cannot be loaded: ") +
                  (why ? why : KOVASTO_PRINT_CLIENT_LIBRARY);
    return lib;
  }
  std::string* m = &lib.missing;
  find(handle, "cupsLastErrorString", &lib.lastErrorString, m);
  find(handle, "httpConnect2", &lib.connect, m);
  find(handle, "httpClose", &lib.close, m);
  find(handle, "cupsServer", &lib.server, m);
  find(handle, "ippPort", &lib.port, m);
  find(handle, "cupsEncryption", &lib.encryption, m);
  find(handle, "cupsAddOption", &lib.addOption, m);
  find(handle, "cupsFreeOptions", &lib.freeOptions, m);
  find(handle, "cupsGetOption", &lib.getOption, m);
  find(handle, "cupsCreateJob", &lib.createJob, m);
  find(handle, "cupsStartDocument", &lib.startDocument, m);
  find(handle, "cupsWriteRequestData", &lib.writeRequestData, m);
  find(handle, "cupsFinishDocument", &lib.finishDocument, m);
  find(handle, "cupsCancelJob2", &lib.cancelJob, m);
  find(handle, "cupsGetNamedDest", &lib.getNamedDest, m);
  find(handle, "cupsFreeDests", &lib.freeDests, m);
  return lib;
}

// The library, loaded by the first caller; nullptr with *why set when it cannot be used.
const ClientLibrary* clientLibrary(std::string* why) {
  static const ClientLibrary lib = loadClientLibrary();
  if (!lib.missing.empty()) {
    if (why) *why = lib.missing;
    return nullptr;
  }
  return &lib;
}

std::string serverError(const ClientLibrary& cups) {
  const char* text = cups.lastErrorString();
  return text && *text ? std::string(text) : std::string("no answer");
}

// A connection to the server, nullptr when it does not answer within a few seconds. The lookups
// of the client library do not tell a missing queue from a missing server; this does.
http_t* connectServer(const ClientLibrary& cups) {
  return cups.connect(cups.server(), cups.port(), nullptr, AF_UNSPEC, cups.encryption(), 1, 5000, nullptr);
}

std::string decimal(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

// The printable area of any common paper, in inches, with quarter-inch margins.
constexpr double kPrintableWidth = 8.0, kPrintableHeight = 10.5;

class QueueJob final : public PrintJob {
 public:
  QueueJob(const ClientLibrary& cups, std::string queue, JobOptions options)
      : cups_(cups), queue_(std::move(queue)), options_(std::move(options)) {}

  IoResult write(std::string_view bytes) override {
    if (!spool_) spool_.reset(std::tmpfile());
    if (!spool_ || std::fwrite(bytes.data(), 1, bytes.size(), spool_.get()) != bytes.size())
      return IoResult::failure("cannot keep the print job for queue " + queue_ + ": " + std::strerror(errno));
    return IoResult::success();
  }

  IoResult finish(std::string* where) override {
    cups_option_t* opts = nullptr;
    int n = 0;
    n = cups_.addOption("copies", std::to_string(options_.copies < 1 ? 1 : options_.copies).c_str(), n, &opts);
    n = cups_.addOption("job-sheets", options_.banner ? "standard,none" : "none,none", n, &opts);
    if (spool_ && (std::fflush(spool_.get()) != 0 || std::fseek(spool_.get(), 0, SEEK_SET) != 0))
      return IoResult::failure("cannot keep the print job for queue " + queue_ + ": " + std::strerror(errno));
    const char* format = CUPS_FORMAT_RAW;
    if (options_.plainText) {
      format = CUPS_FORMAT_TEXT;
      const double cpi = std::max(10.0, std::ceil(options_.lineWidth * 10.0 / kPrintableWidth) / 10.0);
      const double lpi = std::max(6.0, std::ceil(options_.pageLength * 10.0 / kPrintableHeight) / 10.0);
      n = cups_.addOption("cpi", decimal(cpi).c_str(), n, &opts);
      n = cups_.addOption("lpi", decimal(lpi).c_str(), n, &opts);
      for (const char* margin : {"page-left", "page-right", "page-top", "page-bottom"})
        n = cups_.addOption(margin, "18", n, &opts);
    }
    const int id = cups_.createJob(CUPS_HTTP_DEFAULT, queue_.c_str(), options_.title.c_str(), n, opts);
    cups_.freeOptions(n, opts);
    if (id <= 0) return refused();
    if (cups_.startDocument(CUPS_HTTP_DEFAULT, queue_.c_str(), id, options_.title.c_str(), format, 1) !=
        HTTP_STATUS_CONTINUE) {
      cups_.cancelJob(CUPS_HTTP_DEFAULT, queue_.c_str(), id, 0);
      return refused();
    }
    // The job goes in pieces; the code page maps byte by byte, so each piece converts alone.
    bool sent = true, readBack = true;
    std::string piece(65536, '\0'), text;
    while (sent && spool_) {
      const std::size_t got = std::fread(piece.data(), 1, piece.size(), spool_.get());
      if (got == 0) {
        readBack = !std::ferror(spool_.get());
        break;
      }
      std::string_view body(piece.data(), got);
      if (options_.plainText) body = text = cp437ToUtf8(body);
      sent = cups_.writeRequestData(CUPS_HTTP_DEFAULT, body.data(), body.size()) == HTTP_STATUS_CONTINUE;
    }
    const ipp_status_t done = cups_.finishDocument(CUPS_HTTP_DEFAULT, queue_.c_str());
    if (!sent || !readBack || done > IPP_STATUS_OK_EVENTS_COMPLETE) {
      const std::string why = readBack ? serverError(cups_) : std::string("the kept job cannot be read back");
      cups_.cancelJob(CUPS_HTTP_DEFAULT, queue_.c_str(), id, 0);
      return IoResult::failure("queue " + queue_ + ": " + why);
    }
    if (where) *where = "queue " + queue_ + ", job " + std::to_string(id);
    return IoResult::success();
  }

 private:
  // A job the server did not take. Its last error says "No such file or directory" both for a
  // queue that does not exist and for a server that does not answer; the readiness test tells
  // the two apart and names the queue or the server.
  IoResult refused() const {
    const std::string why = queueProblem(queue_);
    return IoResult::failure(why.empty() ? "queue " + queue_ + ": " + serverError(cups_) : why);
  }

  const ClientLibrary& cups_;
  std::string queue_;
  JobOptions options_;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> spool_{nullptr, &std::fclose};
};

}  // namespace

std::string queueProblem(const std::string& queue) {
  std::string why;
  const ClientLibrary* cups = clientLibrary(&why);
  if (!cups) return "queue " + queue + ": " + why;
  http_t* http = connectServer(*cups);
  if (!http) return std::string("the print server ") + cups->server() + " does not answer";
  cups_dest_t* dest = cups->getNamedDest(http, queue.c_str(), nullptr);
  cups->close(http);
  if (!dest) return "queue " + queue + " does not exist";
  std::string problem;
  const char* state = cups->getOption("printer-state", dest->num_options, dest->options);
  const char* accepting = cups->getOption("printer-is-accepting-jobs", dest->num_options, dest->options);
  if (accepting && std::string_view(accepting) == "false") {
    problem = "queue " + queue + " does not accept jobs";
  } else if (state && std::string_view(state) == "5") {
    problem = "queue " + queue + " is stopped";
  }
  cups->freeDests(1, dest);
  return problem;
}

std::unique_ptr<PrintJob> openQueueJob(const std::string& queue, const JobOptions& options, IoResult* error) {
  if (queue.empty()) {
    *error = IoResult::failure("no queue named");
    return nullptr;
  }
  std::string why;
  const ClientLibrary* cups = clientLibrary(&why);
  if (!cups) {
    *error = IoResult::failure("queue " + queue + ": " + why);
    return nullptr;
  }
  return std::make_unique<QueueJob>(*cups, queue, options);
}

std::string defaultQueue() {
  const ClientLibrary* cups = clientLibrary(nullptr);
  if (!cups) return {};
  http_t* http = connectServer(*cups);
  if (!http) return {};
  cups_dest_t* dest = cups->getNamedDest(http, nullptr, nullptr);
  cups->close(http);
  if (!dest) return {};
  std::string name = dest->name ? dest->name : "";
  cups->freeDests(1, dest);
  return name;
}

}  // namespace kv::platform
