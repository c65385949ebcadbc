// Writing and locks: the writes, appends and deletion marks of a work area, each one change
// under the protocol of work_area.h, and the record and file locks of shared use.
#include "table/work_area.h"

namespace kv::table {

namespace {

Status lockStatus(platform::LockResult r, const std::string& what) {
  switch (r) {
    case platform::LockResult::Granted: return Status::success();
    case platform::LockResult::Busy: return Status::busy(what + " is locked by another station");
    default: return Status::ioError("cannot lock " + what);
  }
}

}  // namespace

// Holds the transaction lock shared for one change outside a transaction (enterChange).
class WorkArea::ChangeGuard {
 public:
  explicit ChangeGuard(WorkArea& a) : a_(a), status_(a.enterChange(&took_)) {}
  ~ChangeGuard() {
    if (took_) a_.leaveChange();
  }
  ChangeGuard(const ChangeGuard&) = delete;
  ChangeGuard& operator=(const ChangeGuard&) = delete;
  const Status& status() const { return status_; }

 private:
  WorkArea& a_;
  bool took_ = false;
  Status status_;
};

Status WorkArea::storeMemos(std::string* bytes) {
  for (auto& [field, text] : pendingMemos_) {
    std::uint32_t block = 0;
    if (!text.empty()) {
      if (!memo_) return Status::corrupt("memo file " + base_ + ".dbt is missing");
      if (Status s = memo_->write(text, &block); !s) return s;
    }
    bytes->replace(dbf_->fieldOffset(static_cast<std::size_t>(field)), 10, memoReference(block));
  }
  return Status::success();
}

Status WorkArea::serverLost(Status s, std::string_view consequence) const {
  if (s.code() != Status::Code::IoError) return s;
  if (!platform::lostServer(s.message())) {
    // A lock's failure carries no reason: the table file tells whether its server went away.
    const Status probe = dbf_->reachable();
    if (probe.isOk() || !platform::lostServer(probe.message())) return s;
  }
  return Status::ioError("table " + dbfPath() + ": " + std::string(platform::kServerLost) + std::string(consequence));
}

Status WorkArea::notStored(Status s) const { return serverLost(std::move(s), "; the change was not stored"); }

Status WorkArea::write() { return notStored(writeBuffer()); }

Status WorkArea::writeBuffer() {
  if (!dirty_) return Status::success();
  if (readOnly()) return Status::invalid("table " + dbfPath() + " is open read-only");
  if (eof_) return Status::invalid(alias_ + ": no current record to write");
  ChangeGuard guard(*this);
  if (!guard.status()) return guard.status();
  std::string old;
  if (Status s = dbf_->readRecord(recno_, &old); !s) return s;
  if (journal_) txnRecords_.insert(recno_);
  std::string bytes = buffer_;
  if (Status s = storeMemos(&bytes); !s) return s;
  std::vector<std::string> oldKeys(indexes_.size()), newKeys(indexes_.size());
  for (std::size_t i = 0; i < indexes_.size(); ++i) {
    if (Status s = keyOf(indexes_[i], old, &oldKeys[i]); !s) return s;
    if (Status s = keyOf(indexes_[i], bytes, &newKeys[i]); !s) return s;
  }
  if (Status s = beginTableChange(); !s) return s;
  batch_.clear();  // this station's own change shows on its next move
  std::vector<bool> updated(indexes_.size(), true);
  if (Status s = dbf_->writeRecord(recno_, bytes); !s) {
    // The record may be half written: the marks stay for the next open to rebuild.
    (void)endTableChange(std::vector<bool>(indexes_.size(), false));
    return s;
  }
  buffer_ = bytes;
  pendingMemos_.clear();
  dirty_ = false;
  Status first;
  for (std::size_t i = 0; i < indexes_.size(); ++i) {
    if (oldKeys[i] == newKeys[i]) continue;
    OpenIndex& ix = indexes_[i];
    Status s = ix.file->update(oldKeys[i], newKeys[i], recno_);
    if (s.code() == Status::Code::NotFound) s = ix.file->insert(newKeys[i], recno_);
    if (s.code() == Status::Code::Corrupt) s = rebuildInPlace(ix);  // from the table, which holds the change
    if (!s) {
      updated[i] = false;
      if (first.isOk()) first = s;
    }
  }
  Status end = endTableChange(updated);
  return first.isOk() ? end : first;
}

Status WorkArea::appendBlank() { return appendRecord({}); }

Status WorkArea::appendRecord(const FieldValues& values) {
  if (readOnly()) return Status::invalid("table " + dbfPath() + " is open read-only");
  if (Status s = flushIfDirty(); !s) return s;
  // The whole record first, so that it goes into the table with its values in one write.
  std::string bytes = dbf_->blankRecord();
  std::map<int, std::string> memos;
  for (const auto& [name, value] : values) {
    int i = fieldIndex(name);
    if (i < 0) return Status::invalid(alias_ + ": no field " + name);
    place(i, value, &bytes, &memos);
  }
  return notStored(appendPlaced(std::move(bytes), memos));
}

Status WorkArea::appendStored(std::string bytes, const std::vector<std::pair<int, std::string>>& memos) {
  if (readOnly()) return Status::invalid("table " + dbfPath() + " is open read-only");
  if (bytes.size() != dbf_->recordLength()) return Status::invalid("table " + dbfPath() + ": wrong record length");
  if (Status s = flushIfDirty(); !s) return s;
  std::map<int, std::string> byField;
  for (const auto& [field, text] : memos) {
    if (field < 0 || static_cast<std::size_t>(field) >= fields().size())
      return Status::invalid(alias_ + ": no such field");
    byField[field] = text;
  }
  return notStored(appendPlaced(std::move(bytes), byField));
}

Status WorkArea::appendPlaced(std::string bytes, const std::map<int, std::string>& memos) {
  ChangeGuard guard(*this);
  if (!guard.status()) return guard.status();
  bool tookAppend = false;
  if (shared_ && !appendLocked_) {
    if (Status s = lockStatus(dbf_->lockAppend(), "table " + dbfPath()); !s) return s;
    appendLocked_ = tookAppend = true;
  }
  auto giveUp = [&](Status s) {
    if (tookAppend) {
      dbf_->unlockAppend();
      appendLocked_ = false;
    }
    return s;
  };
  // Memo texts go to fresh blocks first; a stop after them leaves only unused blocks.
  for (const auto& [field, text] : memos) {
    std::uint32_t block = 0;
    if (!text.empty()) {
      if (!memo_) return giveUp(Status::corrupt("memo file " + base_ + ".dbt is missing"));
      if (Status s = memo_->write(text, &block); !s) return giveUp(s);
    }
    bytes.replace(dbf_->fieldOffset(static_cast<std::size_t>(field)), 10, memoReference(block));
  }
  std::vector<std::string> keys(indexes_.size());
  for (std::size_t i = 0; i < indexes_.size(); ++i)
    if (Status s = keyOf(indexes_[i], bytes, &keys[i]); !s) return giveUp(s);
  // Refused over records past the count before any index is marked.
  if (Status s = dbf_->checkAppend(); !s) return giveUp(s);
  std::uint32_t before = 0;
  if (Status s = dbf_->recordCount(&before); !s) return giveUp(s);
  if (Status s = beginTableChange(); !s) return giveUp(s);
  batch_.clear();
  std::uint32_t recno = 0;
  if (Status s = dbf_->appendRecord(bytes, today(), &recno); !s) {
    // Not counted (the indexes still match), or counted but still marked deleted (hidden; the
    // indexes keep their marks for the next open to rebuild).
    std::uint32_t after = 0;
    const bool unchanged = dbf_->recordCount(&after).isOk() && after == before;
    (void)endTableChange(std::vector<bool>(indexes_.size(), unchanged));
    return giveUp(s);
  }
  if (journal_) {
    txnRecords_.insert(recno);
    txnAppended_ = true;
  }
  if (shared_ && !fileLocked_) {
    // Nobody else can hold the lock of a record that did not exist a moment ago, unless a
    // station locks numbers ahead; then the caller sees Busy on its lockRecord() later.
    if (dbf_->lockRecord(recno) == platform::LockResult::Granted) lockedRecords_.insert(recno);
  }
  std::vector<bool> updated(indexes_.size(), true);
  Status first;
  for (std::size_t i = 0; i < indexes_.size(); ++i) {
    OpenIndex& ix = indexes_[i];
    Status s = ix.file->insert(keys[i], recno);
    if (s.code() == Status::Code::Corrupt) s = rebuildInPlace(ix);  // from the table, which holds the record
    if (!s) {
      updated[i] = false;
      if (first.isOk()) first = s;
    }
  }
  if (!first) {
    // The record is in the table but not in every index. Marked deleted, it is hidden
    // everywhere, instead of standing as a record that some order misses, and the next
    // reorganisation removes it.
    bytes[0] = '*';
    (void)dbf_->writeRecord(recno, bytes);
  }
  Status end = endTableChange(updated);
  if (first.isOk() && !end) {
    bytes[0] = '*';  // reported as failed: not left behind as if it had been stored
    (void)dbf_->writeRecord(recno, bytes);
  }
  adopt(recno, std::move(bytes));
  bof_ = false;
  if (!first) return first;
  if (!end) return end;
  return afterMove();
}

Status WorkArea::storeMark(char mark) {
  ChangeGuard guard(*this);
  if (!guard.status()) return guard.status();
  if (journal_) txnRecords_.insert(recno_);
  if (Status s = beginTableChange(); !s) return s;
  batch_.clear();
  buffer_[0] = mark;
  if (Status s = dbf_->writeRecord(recno_, buffer_); !s) {
    (void)endTableChange(std::vector<bool>(indexes_.size(), false));
    return s;
  }
  return endTableChange(std::vector<bool>(indexes_.size(), true));
}

Status WorkArea::markDeleted() {
  if (readOnly()) return Status::invalid("table " + dbfPath() + " is open read-only");
  if (eof_) return Status::invalid(alias_ + ": no current record to delete");
  if (Status s = flushIfDirty(); !s) return s;
  return notStored(storeMark('*'));
}

Status WorkArea::recall() {
  if (readOnly()) return Status::invalid("table " + dbfPath() + " is open read-only");
  if (eof_) return Status::invalid(alias_ + ": no current record to recall");
  if (Status s = flushIfDirty(); !s) return s;
  return notStored(storeMark(' '));
}

// --- locks ----------------------------------------------------------------------------------

Status WorkArea::lockRecord() {
  if (eof_) return Status::invalid(alias_ + ": no current record to lock");
  if (!shared_ || fileLocked_ || lockedRecords_.count(recno_)) {
    return dirty_ ? Status::success() : reread();
  }
  if (Status s = lockStatus(dbf_->lockRecord(recno_), "record " + std::to_string(recno_) + " of " + dbfPath()); !s)
    return serverLost(std::move(s), "");
  lockedRecords_.insert(recno_);
  return dirty_ ? Status::success() : reread();
}

Status WorkArea::unlockRecord() {
  // A transaction keeps the records it changed, and the append lock, until its end.
  if (journal_) {
    if (!txnRecords_.count(recno_) && lockedRecords_.erase(recno_) && !fileLocked_) dbf_->unlockRecord(recno_);
    return Status::success();
  }
  if (lockedRecords_.erase(recno_) && !fileLocked_) dbf_->unlockRecord(recno_);
  if (appendLocked_) {
    dbf_->unlockAppend();
    appendLocked_ = false;
  }
  return Status::success();
}

bool WorkArea::recordLocked(std::uint32_t recno) const {
  return !shared_ || fileLocked_ || lockedRecords_.count(recno) > 0;
}

Status WorkArea::lockFile() {
  if (!shared_ || fileLocked_) return Status::success();
  if (Status s = lockStatus(dbf_->lockFile(), "table " + dbfPath()); !s) return s;
  fileLocked_ = true;
  return Status::success();
}

void WorkArea::unlockAll() {
  if (!shared_) return;
  if (journal_) {
    // A transaction keeps its records, its append lock and a file lock until its end.
    if (fileLocked_) return;
    for (auto it = lockedRecords_.begin(); it != lockedRecords_.end();) {
      if (txnRecords_.count(*it)) {
        ++it;
        continue;
      }
      dbf_->unlockRecord(*it);
      it = lockedRecords_.erase(it);
    }
    return;
  }
  if (fileLocked_) {
    dbf_->unlockFile();  // the range holds this station's record lock bytes too
    fileLocked_ = false;
  } else {
    for (auto r : lockedRecords_) dbf_->unlockRecord(r);
  }
  lockedRecords_.clear();
  if (appendLocked_) {
    dbf_->unlockAppend();
    appendLocked_ = false;
  }
}

}  // namespace kv::table
