// The rollback journal of a transaction on one table ("<table>.kvu"), the file wrapper that fills
// it before each change, and the rollback of a journal a crash left behind. The why, the file
// layout, the invariants and the lock protocol are in the note at the top of rollback_journal.cpp;
// WorkArea::beginTransaction / commit / rollback (work_area.h) are its users.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/file.h"
#include "table/status.h"

namespace kv::table {

// "/data/softwre" -> "/data/softwre.kvu".
std::string rollbackJournalPath(const std::string& base);

class RollbackJournal {
 public:
  // A file the transaction may change: its plain name in the table's folder and the file.
  struct Member {
    std::string name;
    platform::File* file;
  };
  // Old bytes of one file to take in: (offset, length) ranges.
  struct Ranges {
    std::string name;
    platform::File* file;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
  };

  // Creates the journal of table base (paths without extension) with the sizes of the files the
  // transaction may change. The caller holds the table's transaction lock exclusively and found
  // no journal there. In a transaction over several tables of one folder, the leader's journal
  // names its followers' tables and each follower's names the leader's (see "Several tables" in
  // rollback_journal.cpp); a group's journals are synced here, a lone table's with its first
  // entries or before its first change (beforeChange), whichever comes first.
  static Status create(platform::FileSystem& fs, const std::string& base, const std::string& leader,
                       const std::vector<std::string>& followers, const std::vector<Member>& files,
                       std::unique_ptr<RollbackJournal>* out);
  ~RollbackJournal();
  RollbackJournal(const RollbackJournal&) = delete;
  RollbackJournal& operator=(const RollbackJournal&) = delete;

  const std::string& path() const { return path_; }
  // Before bytes [offset, offset + n) of file (name: its plain name in the table's folder) are
  // written: what of them is not in the journal yet and lay inside the file as the transaction
  // found it goes in, and the journal is synced. A file not named at the creation gets its size
  // noted at its first change.
  Status save(const std::string& name, platform::File& file, std::uint64_t offset, std::uint64_t n);
  // save() for many ranges of several files at once: one append, one pair of syncs.
  Status saveMany(const std::vector<Ranges>& files);
  // Before file is cut to length.
  Status saveCut(const std::string& name, platform::File& file, std::uint64_t length);
  // Before a change that needs no old bytes (a write past a file's old end): the journal with
  // every file's old size is made durable first.
  Status beforeChange();
  // The commit point, once the caller synced every changed file: the journal is made void (its
  // header cleared and synced), then removed.
  Status commit();
  // Whether the journal was made void: the transaction stands even when its removal failed.
  bool committed() const { return voided_; }
  // The size of file name as the transaction found it (its first change's), once noted.
  bool sizeFound(const std::string& name, std::uint64_t* size) const {
    auto it = files_.find(name);
    if (it == files_.end()) return false;
    *size = it->second.size;
    return true;
  }
  // Puts every saved byte and every file's size back, syncs the files and removes the journal
  // (an index file's wait for its lock, and its new change counter, by clock).
  Status rollBack(platform::Clock& clock);

 private:
  RollbackJournal(platform::FileSystem& fs, std::string base) : fs_(fs), base_(std::move(base)) {}
  // Appends entries (each with its checksum), syncs, then moves the header's length over them
  // and syncs again.
  Status append(const std::string& entries);
  // The pieces of [from, to) not saved yet for file, noted as saved now.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> unsaved(const std::string& name, std::uint64_t from,
                                                               std::uint64_t to);
  // The entries for ranges of file: its size first when it is new to the journal.
  Status entriesFor(const Ranges& r, std::string* entries);

  platform::FileSystem& fs_;
  std::string base_;
  std::string path_;
  std::string names_;  // the header's names, as written
  std::unique_ptr<platform::File> file_;
  std::uint64_t length_ = 0;  // of the journal, as its header says
  struct Saved {
    std::uint64_t size = 0;                         // the file's size at its first change
    std::map<std::uint64_t, std::uint64_t> ranges;  // saved [start, end), by start
  };
  std::map<std::string, Saved> files_;
  bool synced_ = false;   // the journal as it stands is on disk
  bool changed_ = false;  // a file was changed under it (or is about to be)
  bool leads_ = false;    // a group's leader: its commit is the group's
  bool done_ = false;
  bool voided_ = false;
};

// A File that saves the old bytes into a journal before each write or cut (the transaction's view
// of a table, memo or index file); everything else goes straight to the file underneath. Its
// syncs wait for the commit (syncChanged): until the journal is made void a crash rolls every
// change back, so a sync in between makes nothing safer, and each file is synced once.
class JournaledFile final : public platform::File {
 public:
  JournaledFile(std::unique_ptr<platform::File> inner, std::string name, RollbackJournal& journal)
      : inner_(std::move(inner)), name_(std::move(name)), journal_(journal) {}
  std::unique_ptr<platform::File> release() { return std::move(inner_); }
  platform::File& inner() { return *inner_; }
  const std::string& name() const { return name_; }
  // Takes the old bytes of these ranges (offset, length) into the journal now, in one go.
  Status preserve(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& ranges) {
    return journal_.saveMany({{name_, inner_.get(), ranges}});
  }
  // The sync of the commit: the file underneath is synced when it was changed since; a data sync
  // (File::syncData) when every change was in place, inside the size the transaction found.
  Status syncChanged();
  // Starts the writing of that sync (File::startSync) when the file was changed.
  void startSync() override {
    if (changed_) inner_->startSync();
  }

  const std::string& path() const override { return inner_->path(); }
  platform::IoResult read(std::uint64_t offset, std::size_t n, char* buf, std::size_t* got) override {
    return inner_->read(offset, n, buf, got);
  }
  platform::IoResult write(std::uint64_t offset, std::string_view data) override;
  platform::IoResult size(std::uint64_t* out) override { return inner_->size(out); }
  platform::IoResult truncate(std::uint64_t length) override;
  platform::IoResult sync() override { return platform::IoResult::success(); }
  platform::LockResult lock(std::uint64_t offset, std::uint64_t length, bool exclusive) override {
    return inner_->lock(offset, length, exclusive);
  }
  void unlock(std::uint64_t offset, std::uint64_t length) override { inner_->unlock(offset, length); }
  platform::LockResult test(std::uint64_t offset, std::uint64_t length, bool exclusive) override {
    return inner_->test(offset, length, exclusive);
  }
  void mapReads() override { inner_->mapReads(); }
  bool mapped(std::uint64_t offset, std::size_t n) const override { return inner_->mapped(offset, n); }

 private:
  std::unique_ptr<platform::File> inner_;
  std::string name_;
  RollbackJournal& journal_;
  bool changed_ = false;  // written or cut since the last sync
  bool resized_ = false;  // since then, written past the size the transaction found, or cut
};

// The commit's syncs of the changed files of a transaction (of one or several tables), together:
// every file's writing started first (File::startSync), then each synced, so that the syncs wait
// for writes already under way instead of each starting its own. Nothing orders them among
// themselves: only the journal's void comes after all of them. The first failure, or success.
Status syncChangedFiles(const std::vector<JournaledFile*>& files);

// Rolls back the journal a dead transaction left beside table base, if there is one: refused
// (Corrupt naming it, nothing changed) when it is damaged, belongs to another table or names a
// file that is not one of this table's. The caller holds the transaction and recovery locks.
Status rollBackJournal(platform::FileSystem& fs, const std::string& base, platform::Clock& clock);

// Every wait of these functions, and the change counter they give an index file they put back,
// go by clock (the engine's).

// The open's part of the lock protocol (see rollback_journal.cpp): when a journal lies beside the
// table at dbfPath and no live transaction holds it, it is rolled back here, by one station only,
// while any other that opens the table meanwhile waits. Ok when there is nothing to do.
Status recoverTable(platform::FileSystem& fs, const std::string& dbfPath, const std::string& base,
                    platform::Clock& clock);

// The same for a station that has the table open (dbf: its open .dbf file) and holds the
// transaction lock itself (exclusively, or shared for a single change: then it is given up and
// taken again around the rollback).
Status recoverHeld(platform::FileSystem& fs, platform::File& dbf, const std::string& base, bool sharedHeld,
                   platform::Clock& clock);

// Takes lock byte of f, retrying for a short while (the length of another station's single change);
// then Busy with the message busy.
Status waitForLock(platform::File& f, std::uint64_t byte, bool exclusive, const std::string& busy,
                   platform::Clock& clock);

}  // namespace kv::table
