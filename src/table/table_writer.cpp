/*
 * Stores each record's memo texts, patches their references into its bytes, numbers it and gathers
 * it until the batch is large enough for one append. Callers must end with finish(), as destroying
 * the writer does not write the last partial batch.
 */
#include "table/table_writer.h"

namespace kv::table {

namespace {

// Tested after each record is added, so records of 100 bytes go out with the 10486th.
constexpr std::size_t kBatchBytes = std::size_t(1) << 20;

}  // namespace

TableWriter::TableWriter(DbfFile& dbf, MemoFile* memo, platform::LocalDate today, bool ownsMemo)
    : dbf_(dbf), memo_(memo), today_(today) {
  if (memo && ownsMemo) appender_.emplace(*memo);
}

Status TableWriter::add(std::string bytes, const std::vector<std::pair<int, std::string>>& memos, std::uint32_t* recno,
                        std::string* stored) {
  // Asked of the table once, then counted here: with 120 records present, the first add gets 121.
  if (next_ == 0) {
    std::uint32_t count = 0;
    if (Status s = dbf_.recordCount(&count); !s) return s;
    next_ = count + 1;
  }
  for (const auto& [field, text] : memos) {
    std::uint32_t block = 0;
    if (!text.empty()) {
      if (!memo_) return Status::corrupt("memo file of " + dbf_.path() + " is missing");
      if (Status s = appender_ ? appender_->add(text, &block) : memo_->write(text, &block); !s) return s;
    }
    // An empty text still writes the reference for block 0 over whatever the caller's bytes held.
    bytes.replace(dbf_.fieldOffset(static_cast<std::size_t>(field)), 10, memoReference(block));
  }
  batch_ += bytes;
  ++n_;
  if (stored) *stored = std::move(bytes);
  if (recno) *recno = next_;
  ++next_;
  return batch_.size() >= kBatchBytes ? flush() : Status::success();
}

Status TableWriter::flush() {
  if (appender_) {
    if (Status s = appender_->flush(); !s) return s;
  }
  if (n_ == 0) return Status::success();
  Status s = dbf_.appendRecords(batch_, n_, today_);
  // Dropped on failure too, so a later flush does not append these records again.
  batch_.clear();
  n_ = 0;
  if (s && early_) {
    dbf_.startSync();
    if (memo_) memo_->startSync();
  }
  return s;
}

Status TableWriter::finish() {
  if (Status s = flush(); !s) return s;
  if (memo_) {
    if (Status s = memo_->sync(); !s) return s;
  }
  return dbf_.sync();
}

}  // namespace kv::table
