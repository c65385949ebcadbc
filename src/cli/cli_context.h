// What every command of the command line works with: the data folder, the files and clock it
// reaches them through (tests put a fault layer or a manual clock there), how long it waits for
// other stations, and where its messages go. Also the shared way of waiting for another station
// and of reading a table file front to back.
//
// Waiting: the commands take the same locks the screens take (a shared open to read, an
// exclusive open to rewrite). A lock another station holds is retried every half second, with one
// "Waiting for ..." line on the message stream, until the wait limit; then the command gives up
// with the lock's own message, and the caller exits with kExitCannotRun.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/file.h"
#include "table/dbf_file.h"
#include "table/memo_file.h"
#include "table/status.h"

namespace kv::cli {

struct CliContext {
  std::string folder;  // "" is the current folder
  platform::FileSystem& files;
  platform::Clock& clock;
  int waitSeconds = 60;
  std::ostream& messages;  // progress and waiting notes, problems (standard error)

  // A file of the data folder.
  std::string path(std::string_view name) const;
};

// Runs attempt until it gives anything but Busy or the wait limit has passed; the first Busy
// prints waitMessage once.
table::Status retryWhileBusy(CliContext& cx, const std::string& waitMessage,
                             const std::function<table::Status()>& attempt);

// A table file opened for reading under a shared open lock (as a screen opens it on a network),
// with its memo file when it has memo fields.
struct TableFiles {
  std::unique_ptr<table::DbfFile> dbf;
  std::unique_ptr<table::MemoFile> memo;  // null without memo fields, or when it could not be opened
  table::Status memoStatus;               // why memo is null although the table has memo fields
};

// Opens base + ".dbf" read-only and shared, waiting while another station uses it exclusively.
// NotFound, Corrupt (bad header, file shorter than its count), Busy after the wait, IoError. A
// memo file that is missing or damaged does not fail the open: memoStatus tells.
table::Status openTableFiles(CliContext& cx, const std::string& base, TableFiles* out);

// Reads the records of a table file in order, many at a time.
class RecordReader {
 public:
  explicit RecordReader(table::DbfFile& dbf, std::uint32_t count) : dbf_(dbf), count_(count) {}
  // The next record's bytes (deletion mark first); false at the end. A read failure ends the
  // reading and is kept in status().
  bool next(std::uint32_t* recno, std::string_view* bytes);
  const table::Status& status() const { return status_; }

 private:
  table::DbfFile& dbf_;
  std::uint32_t count_;
  std::uint32_t next_ = 1, first_ = 1, n_ = 0;
  std::string chunk_;
  table::Status status_;
};

// The exit status for a failure the command could not get past: kExitProblem for damaged or
// missing data (Corrupt, NotFound, Invalid), kExitCannotRun for locks and I/O.
int exitStatusOf(const table::Status& s);

}  // namespace kv::cli
