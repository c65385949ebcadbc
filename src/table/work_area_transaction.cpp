// WorkArea's transactions and the guard of its single changes; the design is the note at the top
// of rollback_journal.cpp.
#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "platform/path_names.h"
#include "table/engine.h"
#include "table/index_page.h"
#include "table/work_area.h"

namespace kv::table {

using platform::folderOf;
using platform::nameOf;

namespace {

void wrap(std::unique_ptr<platform::File>& slot, RollbackJournal& journal) {
  const std::string name = nameOf(slot->path());
  slot = std::make_unique<JournaledFile>(std::move(slot), name, journal);
}

void unwrap(std::unique_ptr<platform::File>& slot) {
  if (auto* j = dynamic_cast<JournaledFile*>(slot.get())) slot = j->release();
}

}  // namespace

Status WorkArea::enterChange(bool* took) {
  *took = false;
  if (!shared_ || journal_) return Status::success();
  platform::File& f = *dbf_->fileSlot();
  if (Status s = waitForLock(f, DbfFile::kTransactionLockByte, false,
                             "table " + dbfPath() + " is being changed by another station", engine_.clock());
      !s)
    return s;
  *took = true;
  if (engine_.fileSystem().exists(rollbackJournalPath(base_))) {
    // The transaction that left it is dead (its lock was free): its changes go first.
    if (Status s = recoverHeld(engine_.fileSystem(), f, base_, true, engine_.clock()); !s) {
      if (s.code() != Status::Code::Busy) f.unlock(DbfFile::kTransactionLockByte, 1);
      *took = false;
      return s;
    }
    for (auto& ix : indexes_) (void)ix.file->refresh();
    newRead();
  }
  return Status::success();
}

void WorkArea::leaveChange() { dbf_->fileSlot()->unlock(DbfFile::kTransactionLockByte, 1); }

void WorkArea::wrapFiles() {
  wrap(dbf_->fileSlot(), *journal_);
  if (memo_) wrap(memo_->fileSlot(), *journal_);
  for (auto& ix : indexes_) wrap(ix.file->fileSlot(), *journal_);
}

void WorkArea::unwrapFiles() {
  unwrap(dbf_->fileSlot());
  if (memo_) unwrap(memo_->fileSlot());
  for (auto& ix : indexes_) unwrap(ix.file->fileSlot());
}

Status WorkArea::beginTransaction() { return beginTransaction("", {}); }

Status WorkArea::beginTransaction(const std::string& leader, const std::vector<std::string>& followers) {
  if (journal_) return Status::invalid(alias_ + ": a transaction is running already");
  if (readOnly()) return Status::invalid("table " + dbfPath() + " is open read-only");
  for (auto& ix : indexes_)
    if (folderOf(ix.file->path()) != folderOf(base_))
      return Status::invalid("index " + ix.file->path() + " is not in the folder of table " + dbfPath() +
                             ": no transaction can cover it");
  if (Status s = flushIfDirty(); !s) return s;
  platform::FileSystem& fs = engine_.fileSystem();
  platform::File& f = *dbf_->fileSlot();
  bool locked = false, appendTaken = false;
  auto giveUp = [&](Status s) {
    if (appendTaken) {
      dbf_->unlockAppend();
      appendLocked_ = false;
    }
    if (locked) f.unlock(DbfFile::kTransactionLockByte, 1);
    return s;
  };
  if (shared_) {
    const std::string busy = "table " + dbfPath() + " is being changed by another station";
    if (Status s = waitForLock(f, DbfFile::kTransactionLockByte, true, busy, engine_.clock()); !s) return s;
    locked = true;
    if (!appendLocked_) {
      if (Status s = waitForLock(f, DbfFile::kAppendLockByte, true, busy, engine_.clock()); !s) return giveUp(s);
      appendLocked_ = appendTaken = true;
    }
  }
  if (fs.exists(rollbackJournalPath(base_))) {
    // Its transaction is dead: this station holds the lock it would hold.
    if (Status s = recoverHeld(fs, f, base_, false, engine_.clock()); !s) return giveUp(s);
    for (auto& ix : indexes_) (void)ix.file->refresh();
    newRead();
  }
  if (Status s = dbf_->holdCount(); !s) return giveUp(s);
  std::vector<RollbackJournal::Member> members{{nameOf(dbf_->fileSlot()->path()), dbf_->fileSlot().get()}};
  if (memo_) members.push_back({nameOf(memo_->fileSlot()->path()), memo_->fileSlot().get()});
  for (auto& ix : indexes_) members.push_back({nameOf(ix.file->fileSlot()->path()), ix.file->fileSlot().get()});
  if (Status s = RollbackJournal::create(fs, base_, leader, followers, members, &journal_); !s) {
    (void)dbf_->releaseCount();
    return giveUp(s);
  }
  txnRecords_.clear();
  txnAppended_ = false;
  txnIndexesOwed_ = false;
  wrapFiles();
  if (memo_) memo_->beginHold();
  return Status::success();
}

void WorkArea::endTransaction() {
  if (memo_) memo_->endHold();
  unwrapFiles();
  journal_.reset();
  (void)dbf_->releaseCount();
  if (shared_) {
    if (!fileLocked_) {
      for (auto r : txnRecords_)
        if (lockedRecords_.erase(r)) dbf_->unlockRecord(r);
    }
    if (appendLocked_) {
      dbf_->unlockAppend();
      appendLocked_ = false;
    }
    dbf_->fileSlot()->unlock(DbfFile::kTransactionLockByte, 1);
  }
  txnRecords_.clear();
  txnAppended_ = false;
  txnIndexesOwed_ = false;
}

Status WorkArea::commit() {
  Status s = prepareCommit();
  if (s) {
    s = finishCommit();
    if (!journal_) return s;
  }
  (void)rollback();
  return s;
}

Status WorkArea::prepareCommit(std::vector<JournaledFile*>* toSync) {
  if (!journal_) return Status::invalid(alias_ + ": no transaction is running");
  Status s = flushIfDirty();
  if (s && txnIndexesOwed_) {
    // The entries of appends made with indexesAtCommit: every open index built again from the
    // table, its held appends included, before the count that shows them is written.
    s = beginTableChange();
    if (s) {
      std::vector<bool> updated(indexes_.size(), true);
      Status first;
      for (std::size_t i = 0; i < indexes_.size(); ++i) {
        Status b = buildIndex(indexes_[i], {});
        if (!b && first.isOk()) first = b;
        updated[i] = b.isOk();
      }
      Status e = endTableChange(updated);
      s = first.isOk() ? e : first;
    }
    if (s) txnIndexesOwed_ = false;
  }
  if (s && txnAppended_) {
    // The appends are counted in one header write, with the indexes marked around it so that
    // the table state they keep is the committed one.
    s = beginTableChange();
    if (s) {
      Status w = dbf_->writeHeldCount(today());
      Status e = endTableChange(std::vector<bool>(indexes_.size(), w.isOk()));
      s = w.isOk() ? e : w;
    }
  }
  // The files' own syncs (an index file's clears its dirty mark) reach the journal's wrapper,
  // which syncs each changed file once, here.
  if (s && memo_) s = memo_->writeHeldEnd();
  if (s) s = dbf_->sync();
  if (s && memo_) s = memo_->sync();
  for (auto& ix : indexes_)
    if (s) s = ix.file->sync();
  if (!s) return s;
  std::vector<JournaledFile*> files;
  auto changed = [&](std::unique_ptr<platform::File>& slot) {
    if (auto* j = dynamic_cast<JournaledFile*>(slot.get())) files.push_back(j);
  };
  changed(dbf_->fileSlot());
  if (memo_) changed(memo_->fileSlot());
  for (auto& ix : indexes_) changed(ix.file->fileSlot());
  if (!toSync) return syncChangedFiles(files);
  toSync->insert(toSync->end(), files.begin(), files.end());
  return s;
}

Status WorkArea::finishCommit() {
  Status s = journal_->commit();
  if (s || journal_->committed()) {
    endTransaction();
    newRead();
  }
  return s;
}

Status WorkArea::rollback() {
  if (!journal_) return Status::invalid(alias_ + ": no transaction is running");
  pendingMemos_.clear();
  dirty_ = false;
  unwrapFiles();
  Status s = journal_->rollBack(engine_.clock());
  endTransaction();
  // What this open held in memory of the files is of the state just undone.
  for (auto& ix : indexes_) {
    (void)ix.file->refresh();
    ix.cursor.emplace(makeCursor(*ix.file));
  }
  newRead();
  setEof();
  if (!s) return s;
  return goTop();
}

Status WorkArea::appendStoredMany(const std::vector<StoredRecord>& records, bool indexesAtCommit) {
  if (!journal_) return Status::invalid(alias_ + ": many records at once go in inside a transaction only");
  if (readOnly()) return Status::invalid("table " + dbfPath() + " is open read-only");
  if (records.empty()) return Status::success();
  if (Status s = flushIfDirty(); !s) return s;
  if (Status s = dbf_->checkAppend(); !s) return s;
  std::uint32_t before = 0;
  if (Status s = dbf_->recordCount(&before); !s) return s;
  if (std::uint64_t(before) + records.size() > 0xFFFFFFF0u) return Status::invalid("table " + dbfPath() + " is full");
  // The memo texts first (a record may point at a block only once it is written), then the
  // records, past the header's count where nobody sees them before the commit.
  std::string batch;
  batch.reserve(records.size() * dbf_->recordLength());
  std::optional<MemoFile::Appender> memos;
  if (memo_) memos.emplace(*memo_);
  bool anyMemo = false;
  for (const StoredRecord& rec : records) {
    if (rec.bytes.size() != dbf_->recordLength())
      return Status::invalid("table " + dbfPath() + ": wrong record length");
    std::string bytes = rec.bytes;
    for (const auto& [field, text] : rec.memos) {
      if (field < 0 || static_cast<std::size_t>(field) >= fields().size())
        return Status::invalid(alias_ + ": no such field");
      std::uint32_t block = 0;
      if (!text.empty()) {
        if (!memos) return Status::corrupt("memo file " + base_ + ".dbt is missing");
        if (Status s = memos->add(text, &block); !s) return s;
        anyMemo = true;
      }
      bytes.replace(dbf_->fieldOffset(static_cast<std::size_t>(field)), 10, memoReference(block));
    }
    batch += bytes;
  }
  const std::size_t length = dbf_->recordLength();
  const bool rebuild = records.size() > before;
  // Each index's entries, and the pages their inserts will write: the header and each leaf an
  // entry goes into, and where a leaf takes more entries than it has room for, what its split
  // writes besides.
  std::vector<std::vector<std::pair<std::string, std::uint32_t>>> entries(rebuild || indexesAtCommit ? 0
                                                                                                     : indexes_.size());
  std::vector<std::set<std::uint32_t>> pages(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    Status s;
    entries[i].resize(records.size());
    for (std::size_t r = 0; r < records.size() && s; ++r) {
      entries[i][r].second = before + 1 + static_cast<std::uint32_t>(r);
      s = keyOf(indexes_[i], batch.substr(r * length, length), &entries[i][r].first);
    }
    std::vector<IndexFile::InsertPages> found;
    if (s) s = indexes_[i].file->pagesOf(entries[i], &found);
    if (!s) {
      // Found again, and answered, by the inserts themselves; their pages are then saved as they
      // are written.
      entries[i].clear();
      continue;
    }
    std::map<std::uint32_t, int> intoLeaf;  // leaf -> entries going in
    pages[i].insert(0);
    for (const IndexFile::InsertPages& f : found) {
      pages[i].insert(f.leaf);
      if (++intoLeaf[f.leaf] > f.room) pages[i].insert(f.onSplit.begin(), f.onSplit.end());
    }
  }
  // Every byte inside the files' old ends that the appends and the commit will write goes into the
  // journal in one go, before the first of them: the count in the table's header and the end mark
  // the first record takes the place of, the memo file's next free block, the index pages the
  // inserts write (pages a split makes come past the file's old end and need nothing). One pair of
  // syncs instead of a pair for each.
  {
    std::vector<RollbackJournal::Ranges> saves;
    auto add = [&](platform::File* slot, std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges) {
      if (auto* j = dynamic_cast<JournaledFile*>(slot)) saves.push_back({j->name(), &j->inner(), std::move(ranges)});
    };
    const std::uint64_t end = dbf_->headerLength() + std::uint64_t(before) * length;
    add(dbf_->fileSlot().get(), {{1, 7}, {end, 1}});
    if (anyMemo) add(memo_->fileSlot().get(), {{0, 4}});
    for (std::size_t i = 0; i < pages.size(); ++i) {
      // Neighbouring pages as one range: one read and one entry.
      std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
      for (std::uint32_t p : pages[i]) {
        const std::uint64_t at = std::uint64_t(p) * kvx::kPageSize;
        if (!ranges.empty() && ranges.back().first + ranges.back().second == at) ranges.back().second += kvx::kPageSize;
        else ranges.emplace_back(at, kvx::kPageSize);
      }
      if (!ranges.empty()) add(indexes_[i].file->fileSlot().get(), std::move(ranges));
    }
    // An index built again is written over from its start: the whole of it, as a build would save
    // it piece by piece.
    if (rebuild)
      for (auto& ix : indexes_)
        if (auto* j = dynamic_cast<JournaledFile*>(ix.file->fileSlot().get())) {
          std::uint64_t size = 0;
          if (auto r = j->inner().size(&size); !r) return Status::ioError(r.message);
          saves.push_back({j->name(), &j->inner(), {{0, size}}});
        }
    if (Status s = journal_->saveMany(saves); !s) return s;
  }
  if (memos)
    if (Status s = memos->flush(); !s) return s;
  if (Status s = beginTableChange(); !s) return s;
  batch_.clear();
  txnAppended_ = true;
  constexpr std::size_t kChunk = 1 << 20;
  const std::size_t per = std::max<std::size_t>(1, kChunk / length);
  for (std::size_t i = 0; i < records.size(); i += per) {
    const std::size_t n = std::min(per, records.size() - i);
    Status s = dbf_->appendRecords(batch.substr(i * length, n * length), static_cast<std::uint32_t>(n), today());
    if (!s) {
      (void)endTableChange(std::vector<bool>(indexes_.size(), false));
      return s;
    }
  }
  std::vector<bool> updated(indexes_.size(), true);
  Status first;
  // Entries owed are made by one build of each index when the transaction commits.
  if (indexesAtCommit) txnIndexesOwed_ = true;
  for (std::size_t i = 0; i < indexes_.size() && !indexesAtCommit; ++i) {
    OpenIndex& ix = indexes_[i];
    Status s;
    if (rebuild) {
      s = buildIndex(ix, {});
    } else {
      if (entries[i].empty()) {
        entries[i].resize(records.size());
        for (std::size_t r = 0; r < records.size() && s; ++r) {
          entries[i][r].second = before + 1 + static_cast<std::uint32_t>(r);
          s = keyOf(ix, batch.substr(r * length, length), &entries[i][r].first);
        }
      }
      if (s) s = ix.file->insertMany(entries[i]);
      if (s.code() == Status::Code::Corrupt) s = rebuildInPlace(ix);
    }
    if (!s) {
      updated[i] = false;
      if (first.isOk()) first = s;
    }
  }
  Status end = endTableChange(updated);
  if (!first) return first;
  if (!end) return end;
  return goTo(before + static_cast<std::uint32_t>(records.size()));
}

// --- several tables -------------------------------------------------------------------------------

Status Engine::beginTransaction(const std::vector<WorkArea*>& areas) {
  if (areas.empty()) return Status::success();
  if (areas.size() == 1) return areas[0]->beginTransaction();
  WorkArea& leader = *areas.back();
  std::vector<std::string> followers;
  for (std::size_t i = 0; i + 1 < areas.size(); ++i) {
    if (folderOf(areas[i]->base()) != folderOf(leader.base()))
      return Status::invalid("table " + areas[i]->dbfPath() + " is not in the folder of " + leader.dbfPath() +
                             ": no transaction can cover both");
    followers.push_back(nameOf(areas[i]->base()));
  }
  // The leader's journal first: a follower's journal is only ever live beside it.
  if (Status s = leader.beginTransaction("", followers); !s) return s;
  for (std::size_t i = 0; i + 1 < areas.size(); ++i) {
    if (Status s = areas[i]->beginTransaction(nameOf(leader.base()), {}); !s) {
      for (std::size_t j = i; j-- > 0;) (void)areas[j]->rollback();
      (void)leader.rollback();
      return s;
    }
  }
  return Status::success();
}

Status Engine::commit(const std::vector<WorkArea*>& areas, bool* committed) {
  bool spare = false;
  bool& done = committed ? *committed : spare;
  done = false;
  if (areas.empty()) return done = true, Status::success();
  if (areas.size() == 1) {
    Status s = areas[0]->prepareCommit();
    if (s) s = areas[0]->finishCommit();
    done = !areas[0]->inTransaction();
    if (!done) (void)areas[0]->rollback();
    return s;
  }
  Status s;
  std::vector<JournaledFile*> files;
  for (WorkArea* a : areas)
    if (s) s = a->prepareCommit(&files);
  if (s) s = syncChangedFiles(files);
  // The leader's journal made void is the commit of the whole group.
  if (s) s = areas.back()->finishCommit();
  if (!areas.back()->inTransaction()) {
    done = true;
    for (std::size_t i = 0; i + 1 < areas.size(); ++i) {
      Status f = areas[i]->finishCommit();
      if (areas[i]->inTransaction()) areas[i]->endTransaction();  // spent all the same: the group stands
      if (s && !f) s = f;
    }
    return s;
  }
  (void)rollback(areas);
  return s;
}

Status Engine::rollback(const std::vector<WorkArea*>& areas) {
  // Followers first: while the leader's journal is live, theirs count.
  Status first;
  for (std::size_t i = 0; i + 1 < areas.size(); ++i)
    if (areas[i]->inTransaction())
      if (Status s = areas[i]->rollback(); !s && first) first = s;
  if (!areas.empty() && areas.back()->inTransaction())
    if (Status s = areas.back()->rollback(); !s && first) first = s;
  return first;
}

}  // namespace kv::table
