/*
 * Keeps print jobs in memory in place of a printer. open() appends an entry to jobs and returns a
 * handle that fills it through write() and finish(), while each step also goes into log. The
 * handles refer back to the service, which must outlive them.
 */
#include "support/recording_printer.h"

namespace kv::test {

using platform::Destination;
using platform::IoResult;

namespace {

class RecordingJob final : public platform::PrintJob {
 public:
  // Holds an index, not a pointer, because a later open() may move the entries of the jobs vector.
  RecordingJob(RecordingPrintService& service, std::size_t index) : service_(service), index_(index) {}

  IoResult write(std::string_view bytes) override {
    service_.log.push_back("write");
    ++service_.writes;
    // The count runs across all jobs: with failWritesFrom 2 and no writes so far, the first write
    // is kept, and the second and later ones add no bytes.
    if (service_.failWritesFrom > 0 && service_.writes >= service_.failWritesFrom)
      return IoResult::failure(service_.jobs[index_].where.describe() + ": Input/output error");
    service_.jobs[index_].bytes.append(bytes);
    return IoResult::success();
  }

  IoResult finish(std::string* where) override {
    service_.log.push_back("finish");
    if (!service_.finishFailure.empty())
      return IoResult::failure(service_.jobs[index_].where.describe() + ": " + service_.finishFailure);
    service_.jobs[index_].finished = true;
    // Job numbers start at 1, so the entry at index 0 reports "job 1".
    if (where) *where = service_.jobs[index_].where.describe() + ", job " + std::to_string(index_ + 1);
    return IoResult::success();
  }

 private:
  RecordingPrintService& service_;
  std::size_t index_;
};

}  // namespace

RecordingPrintService::RecordingPrintService() {
  destinations[0] = {Destination::Kind::Queue, "local", false};
  for (int n = 1; n <= 8; ++n) destinations[n] = {Destination::Kind::Queue, "queue" + std::to_string(n), false};
}

std::string RecordingPrintService::lastPrinted() const {
  for (auto it = jobs.rbegin(); it != jobs.rend(); ++it)
    if (it->finished) return it->bytes;
  return {};
}

Destination RecordingPrintService::destination(int printer) { return destinations[printer]; }

std::string RecordingPrintService::problem(const Destination& where) {
  log.push_back("ready " + where.name);
  // Each test uses up one answer, whichever printer it asks about.
  if (problems.empty()) return {};
  std::string p = problems.front();
  problems.pop_front();
  return p;
}

std::unique_ptr<platform::PrintJob> RecordingPrintService::open(const Destination& where,
                                                                const platform::JobOptions& options, IoResult*) {
  log.push_back("open " + where.name);
  jobs.push_back({where, options, {}, false});
  return std::make_unique<RecordingJob>(*this, jobs.size() - 1);
}

}  // namespace kv::test
