// The records a printed report goes through, in order, with what their lines, groups and totals
// need. The page loop (report_run.cpp) asks for them one at a time, the same way whichever of two
// ways they are made:
// - one by one on the walk's own record (RunContext), the evaluator at hand for any expression;
// - made ahead, when every value comes from the record's bytes (RunContext::readsRecordAlone).
//   The walk copies the records of the range into a piece of memory, a run of them at a time (the
//   table's moves read them as they always do, batch by batch under the index's read hold, so
//   each copy is as coherent as the record a one-by-one run reads), and several jobs
//   (platform/parallel.h) test the limits and format the line, the group key and the totalled
//   numbers of their share into buffers of their own. The page loop then takes the rows in
//   order from those buffers, so pages, group breaks, limits and totals come out byte for byte
//   as the one-by-one run prints them. The walk no longer waits for the formatting of each
//   record, and the formatting of a long report is spread over the machine's processors.
#pragma once

#include <cstddef>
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
  // rows at once, 0 as many as the machine runs; 1 makes them one by one.
  ReportRows(RunContext& run, const Layout& layout, std::vector<std::size_t> totalled, bool lines, std::size_t jobs);

  // Whether the rows are made ahead (see above).
  bool ahead() const { return ahead_; }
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
  };

  // Copies the next run of records of the range and makes their rows; the rows of the last run
  // are gone.
  void fill();
  void makeRows(std::size_t job, std::size_t from, std::size_t to);
  // Goes on filling until a row is at hand or the walk is over; false when the walk failed with
  // no row left.
  bool settle();
  std::string_view keyOfRow() const;

  RunContext& run_;
  const Layout& layout_;
  std::vector<std::size_t> totalled_;
  bool lines_;
  bool ahead_ = false;
  std::size_t jobs_ = 1;
  // Ahead: the copied records, the rows made of them, and where the page loop stands.
  std::string records_;
  std::size_t recordLength_ = 0, copied_ = 0, runLength_;
  std::vector<JobRows> made_;
  std::vector<Row> rows_;
  std::size_t at_ = 0;
  bool walked_ = false, walkFailed_ = false;
  std::string keptKey_;
};

}  // namespace kv::freeform
