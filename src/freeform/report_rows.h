// The records a printed report goes through, in order, with what their lines, groups and totals
// need. The page loop (report_run.cpp) asks for them one at a time, the same way whichever of
// the ways below makes them:
// - one by one on the walk's own record (RunContext), the evaluator at hand for any expression;
// - made ahead, when every value comes from the record's bytes (RunContext::readsRecordAlone).
//   The walk copies the records of the range into a piece of memory, a run of them at a time (the
//   table's moves read them as they always do, batch by batch under the index's read hold, so
//   each copy is as coherent as the record a one-by-one run reads), and several jobs
//   (platform/parallel.h) test the limits and format the line, the group key and the totalled
//   numbers of their share into buffers of their own. The page loop then takes the rows in
//   order from those buffers, so pages, group breaks, limits and totals come out byte for byte
//   as the one-by-one run prints them.
//   In an index order without a filter (WorkArea::entriesTellVisibility) the walk copies
//   nothing: it takes the record numbers of the run's entries from the area
//   (WorkArea::entriesAhead, under the index's read hold as a batch is read) and the jobs read
//   their share of the records by number straight into their own buffers, leave out the deleted
//   ones and find the end of the range themselves (the first visible record past it ends the
//   walk, as it ends the one-by-one walk). Beside the jobs the walk takes only the next run's
//   entries from the index; the table's count and any record read from the file (which may
//   move the mapping the jobs copy from) wait until the jobs are done
//   (WorkArea::entryRecords).
// - made ahead while the pages print (a run without a terminal): the walk and the formatting go
//   on in a job of their own beside the page loop, which stays on the calling thread. The walk
//   copies the next run while the jobs format the one before and the page loop prints the one
//   before that. They share kRuns runs, made with their room on the calling thread before the
//   walk starts, so the memory stays that of a few runs however long the table (and is not
//   left behind in the allocator's pools of the worker threads). The walk tells nothing itself: a failed move ends the
//   runs and the page loop tells it, on its own thread, where it reaches that point. A run with a terminal keeps the
//   walk on the calling thread, since a move may draw on the screen (the progress of an index rebuilt under it) while
//   the pages print there or ask whether to abort.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "freeform/layout.h"
#include "freeform/run_context.h"

namespace kv::freeform {

class ReportRows {
 public:
  // totalled: the columns (indexes into run.definitions()) whose numbers the totals add; lines:
  // whether the rows' lines are printed (not in the totals-only mode). jobs: how many jobs make
  // rows at once, 0 as many as the machine runs; 1 makes them one by one. beside: the rows may be
  // made beside the page loop (no terminal).
  ReportRows(RunContext& run, const Layout& layout, std::vector<std::size_t> totalled, bool lines, std::size_t jobs,
             bool beside);

  // Whether the rows are made ahead (see above).
  bool ahead() const { return ahead_; }
  // Runs the page loop, which calls the functions below, with the rows made beside it when they
  // may be.
  void run(const std::function<void()>& pageLoop);
  // To the first row; false when a move of the walk failed (reported; run.failed() tells).
  bool first();
  // On to the next row; false when a move of the walk failed.
  bool next();
  // Whether there is a row: false past the last one of the range.
  bool inRange() const;
  // The groups: keepKey() remembers the current row's key, keyChanged() tells whether the
  // current row's key differs from it.
  void keepKey();
  bool keyChanged();
  // The current row's line into parts (two when the layout wraps), as the page prints it.
  void lineParts(std::vector<std::string>& parts);
  // The number that total t (an index into totalled) adds for the current row.
  double number(std::size_t t) const;

 private:
  // A row made ahead: where its texts and numbers lie in the buffers of the job that made it.
  struct Row {
    std::size_t job;
    std::size_t text, first, second;  // the line's parts, one after the other
    std::size_t key, keyLength;
    std::size_t numbers;
  };
  struct JobRows {
    std::string text, keys;
    std::vector<double> numbers;
    std::vector<Row> rows;
    // Read by number: the job's record, and whether its share ended the walk (the end of the
    // range, or a failed read: status).
    std::string record;
    bool ended = false;
    table::Status status = table::Status::success();
  };
  // A run of records copied by the walk and the rows made of them.
  struct Run {
    // The records back to back; by number, their numbers (records then empty unless the area
    // read them itself).
    std::vector<std::uint32_t> recnos;
    std::string records;
    std::size_t recordLength = 0, count = 0;
    std::vector<JobRows> made;
    std::vector<Row> rows;
    bool last = false;  // the walk ended after it
    // How the walk's moves went: a failure ends the runs after this one's records.
    table::Status status = table::Status::success();
  };
  static constexpr std::size_t kRuns = 4;  // one printing, one formatted, one formatting, one walked

  // Copies the next run of records of the range from the walk's position (from the start of the
  // range when first); sets last and status. By number: takes the run's entries and, unless
  // besideJobs (the jobs of the run before read records meanwhile), its records (records()).
  void walk(Run& r, bool first, std::size_t length, bool besideJobs = false);
  // By number: the entries of a run (WorkArea::entriesAhead), and its records once no job reads
  // (WorkArea::entryRecords); a failure of either ends the runs with this one, empty.
  void entries(Run& r, bool first, std::size_t length, bool repair);
  void records(Run& r);
  // Makes the rows of the run's records with the jobs.
  void format(Run& r);
  void makeRows(Run& r, std::size_t job, std::size_t from, std::size_t to);
  // The walk and the formatting beside the page loop, handing runs over through ready_.
  void produce();
  // The next run for the page loop: made here, or taken from the queue (the one given back).
  void nextRun();
  // Goes on to further runs until a row is at hand or the walk is over; false when the walk
  // failed with no row left (told here).
  bool settle();
  std::string_view keyOfRow() const;

  RunContext& run_;
  const Layout& layout_;
  std::vector<std::size_t> totalled_;
  bool lines_;
  bool ahead_ = false, beside_ = false, pipelined_ = false;
  bool byNumber_ = false;  // the walk takes record numbers and the jobs read (see above)
  std::size_t jobs_ = 1;
  // Made ahead: the run the page loop takes rows from, and where it stands.
  std::unique_ptr<Run> current_;
  std::size_t at_ = 0, runLength_;
  bool started_ = false;
  std::string keptKey_;
  // Beside the page loop: runs ready for it and runs given back, and whether it stopped taking.
  std::mutex m_;
  std::condition_variable changed_;
  std::deque<std::unique_ptr<Run>> ready_, spare_;
  bool stopped_ = false;
};

}  // namespace kv::freeform
