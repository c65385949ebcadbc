// A print service for tests: printers 0 to 8 map to named destinations, readiness answers come
// from a script, and every job is kept with its options and bytes. Writes can be made to fail
// from the n-th one on, as an unplugged printer or a full disk would. The log records the order
// of readiness tests and job openings, to check what happened before what.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/printer.h"

namespace kv::test {

struct RecordedJob {
  platform::Destination where;
  platform::JobOptions options;
  std::string bytes;
  bool finished = false;
};

class RecordingPrintService final : public platform::PrintService {
 public:
  RecordingPrintService();

  // Printer n's destination (default: "local" for 0, "queue<n>" for 1 to 8, all queues).
  std::map<int, platform::Destination> destinations;
  // Answers of the next readiness tests, in order ("" ready); once used up, every test is ready.
  std::deque<std::string> problems;
  // The n-th write from now on (1 = the next) and every later one fails; 0 never.
  int failWritesFrom = 0;
  // The hand-over fails with this reason when not empty.
  std::string finishFailure;

  std::vector<RecordedJob> jobs;
  std::vector<std::string> log;  // "ready queue2", "open queue2", "write", "finish"

  // The bytes of the last finished job ("" when none).
  std::string lastPrinted() const;

  platform::Destination destination(int printer) override;
  std::string problem(const platform::Destination& where) override;
  std::unique_ptr<platform::PrintJob> open(const platform::Destination& where, const platform::JobOptions& options,
                                           platform::IoResult* error) override;

  int writes = 0;
};

}  // namespace kv::test
