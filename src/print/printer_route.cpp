/*
 * Supplies the readiness check and job opener that make up a route, and can wrap an opener so that
 * its jobs buffer. A wrapped job gathers bytes in pending_ and hands them to the inner job once
 * enough are held, or at finish.
 */
#include "print/printer_route.h"

#include <memory>
#include <string>
#include <utility>

namespace kv::print {

namespace {

class CollectingJob final : public platform::PrintJob {
 public:
  explicit CollectingJob(std::unique_ptr<platform::PrintJob> job) : job_(std::move(job)) {}
  platform::IoResult write(std::string_view bytes) override {
    pending_.append(bytes);
    // Success below 65536 held bytes means stored, not yet written.
    return pending_.size() >= kPiece ? flush() : platform::IoResult::success();
  }
  platform::IoResult finish(std::string* where) override {
    // The remainder must go out before the inner job finishes; if that write fails, the inner job
    // is left unfinished.
    if (platform::IoResult r = flush(); !r) return r;
    return job_->finish(where);
  }

 private:
  static constexpr std::size_t kPiece = 1 << 16;
  platform::IoResult flush() {
    if (pending_.empty()) return platform::IoResult::success();
    platform::IoResult r = job_->write(pending_);
    // Cleared after a failure too, so a later flush does not send the same bytes twice.
    pending_.clear();
    return r;
  }
  std::unique_ptr<platform::PrintJob> job_;
  std::string pending_;
};

}  // namespace

OutputRoute printerRoute(platform::PrintService& printers, const platform::Destination& where) {
  // The service is held by reference and must outlive the route; the destination is copied.
  return OutputRoute{[&printers, where] { return printers.problem(where); },
                     [&printers, where](const platform::JobOptions& options, platform::IoResult* error) {
                       return printers.open(where, options, error);
                     }};
}

OutputRoute collecting(OutputRoute route) {
  auto open = std::move(route.open);
  route.open = [open = std::move(open)](const platform::JobOptions& options,
                                        platform::IoResult* error) -> std::unique_ptr<platform::PrintJob> {
    std::unique_ptr<platform::PrintJob> job = open(options, error);
    if (!job) return nullptr;
    return std::make_unique<CollectingJob>(std::move(job));
  };
  return route;
}

}  // namespace kv::print
