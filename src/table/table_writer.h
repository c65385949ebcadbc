// Writes records with their memo texts into a table in bulk: the whole-table operations (copy,
// pack, sort, the structure upgrade's append into its work tables) fill tables through it.
//
// Records are gathered and appended a batch at a time (DbfFile::appendRecords: the records, then
// the header count, one write each per batch). Memo texts of a table this station owns alone
// while it writes (a new table under a temporary name, or one open for exclusive use) go through
// MemoFile::Appender: no lock, size call or header write per text. Those of a table open shared
// go through MemoFile::write, under its allocation lock, as other stations may store texts in the
// same file meanwhile. Order: a batch's memo blocks are written before the records that point at
// them, so a record never points at a block that is not in the file.
//
// Durability: nothing is synced on the way; finish() syncs the memo file and then the table once,
// at the end (the crash-safe replacement that follows a copy relies on both being synced). A
// writer told writeBackEarly() has the system start writing each batch to the disk as it goes,
// which makes nothing durable sooner but leaves finish() less to wait for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "table/dbf_file.h"
#include "table/memo_file.h"
#include "table/status.h"

namespace kv::table {

class TableWriter {
 public:
  // ownsMemo: nobody else writes the memo file while this writer does (see above).
  TableWriter(DbfFile& dbf, MemoFile* memo, platform::LocalDate today, bool ownsMemo);

  // bytes: a record of dbf's layout whose memo fields are filled from memos (field index, text);
  // *recno (when given) receives the number the record will have and *stored the record as it
  // will be stored (memo references filled in). Corrupt when a text comes for a table without a
  // memo file.
  Status add(std::string bytes, const std::vector<std::pair<int, std::string>>& memos, std::uint32_t* recno = nullptr,
             std::string* stored = nullptr);
  // Writes what is gathered: the memo blocks first, then the records and the header count.
  Status flush();
  // flush(), then the memo file and the table synced.
  Status finish();
  // Each flush also starts the writing of what it wrote to the disk (File::startSync), so
  // that finish() waits only for the last of it: for a new table written whole.
  void writeBackEarly() { early_ = true; }

 private:
  DbfFile& dbf_;
  MemoFile* memo_;
  std::optional<MemoFile::Appender> appender_;
  platform::LocalDate today_;
  std::string batch_;
  std::uint32_t n_ = 0;
  std::uint32_t next_ = 0;  // the number of the next record added, 0 before the first
  bool early_ = false;
};

}  // namespace kv::table
