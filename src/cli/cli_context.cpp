/*
 * Helpers the commands share: paths in the data folder, waiting for a busy table, opening a table
 * with its memo file, and reading records in blocks. openTableFiles runs its open and lock through
 * retryWhileBusy, and a RecordReader can then walk the table it delivers. Failures travel as
 * Status values, which exitStatusOf turns into the exit status of the process.
 */
#include "cli/cli_context.h"

#include <algorithm>

#include "cli/cli_options.h"

namespace kv::cli {

using table::Status;

namespace {
constexpr int kPauseMs = 500;
// Records are read 1 MiB at a time: on a network file system each read is a round trip.
constexpr std::size_t kChunkBytes = 1024 * 1024;
}  // namespace

std::string CliContext::path(std::string_view name) const {
  if (folder.empty()) return std::string(name);
  return folder + (folder.back() == '/' ? "" : "/") + std::string(name);
}

Status retryWhileBusy(CliContext& cx, const std::string& waitMessage, const std::function<Status()>& attempt) {
  const std::int64_t deadline = cx.clock.nowMs() + std::int64_t(cx.waitSeconds) * 1000;
  bool told = false;
  for (;;) {
    Status s = attempt();
    // The attempt comes before the look at the clock, so a wait of 0 seconds still tries once. Any
    // status but Busy, failures included, ends the loop at once.
    if (s.code() != Status::Code::Busy || cx.clock.nowMs() >= deadline) return s;
    if (!told) cx.messages << waitMessage << "\n" << std::flush;
    told = true;
    cx.clock.sleepMs(kPauseMs);
  }
}

Status openTableFiles(CliContext& cx, const std::string& base, TableFiles* out) {
  const std::string dbfPath = base + ".dbf";
  Status s = retryWhileBusy(cx, "Waiting for use of file " + dbfPath + ". Please wait...", [&] {
    // Drops the file object of the previous attempt, so that each retry opens and locks afresh.
    out->dbf.reset();
    if (Status o = table::DbfFile::open(cx.files, dbfPath, true, &out->dbf); !o) return o;
    switch (out->dbf->lockOpen(false)) {
      case platform::LockResult::Granted: return Status::success();
      case platform::LockResult::Busy:
        return Status::busy("table " + dbfPath + " is in exclusive use by another station");
      default: return Status::ioError("cannot lock table " + dbfPath);
    }
  });
  if (!s) {
    out->dbf.reset();
    return s;
  }
  // Shared: the count is read from the file, as another station may append meanwhile.
  out->dbf->setShared(true);
  out->memo.reset();
  out->memoStatus = Status::success();
  if (out->dbf->hasMemo()) {
    out->memoStatus = table::MemoFile::open(cx.files, base + ".dbt", true, &out->memo);
    if (!out->memoStatus) out->memo.reset();
    else out->memo->setWindows1252(out->dbf->windows1252());
  }
  return Status::success();
}

bool RecordReader::next(std::uint32_t* recno, std::string_view* bytes) {
  if (next_ > count_ || !status_) return false;
  // True on the first call too, as n_ starts at 0 (1 >= 1 + 0). With records of 100 bytes a block
  // holds 1048576 / 100 = 10485 of them, the last block only what is left. A refill overwrites
  // chunk_, so a view handed out earlier is good only until the next call.
  if (next_ >= first_ + n_) {
    const std::size_t len = dbf_.recordLength();
    first_ = next_;
    n_ = std::min<std::uint32_t>(count_ - next_ + 1,
                                 static_cast<std::uint32_t>(std::max<std::size_t>(1, kChunkBytes / len)));
    status_ = dbf_.readRecords(first_, n_, &chunk_);
    if (!status_) return false;
  }
  const std::size_t len = dbf_.recordLength();
  *recno = next_;
  *bytes = std::string_view(chunk_).substr(static_cast<std::size_t>(next_ - first_) * len, len);
  ++next_;
  return true;
}

int exitStatusOf(const Status& s) {
  switch (s.code()) {
    case Status::Code::Ok: return kExitOk;
    case Status::Code::Busy:
    case Status::Code::IoError: return kExitCannotRun;
    default: return kExitProblem;
  }
}

}  // namespace kv::cli
