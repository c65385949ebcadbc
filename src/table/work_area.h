// A work area: one open table with its memo file, its open index files, the current record and
// the locks this station holds on it. Its code lies in one file per concern: work_area.cpp the
// area itself (fields, filter, relations, passes over every record); work_area_moves.cpp
// positioning and reading (moves, skips, seeks, the reads in batches of record_batch.h);
// work_area_writes.cpp writing and locks (writes, appends, deletion marks, record and file
// locks); work_area_indexes.cpp the index files (opening, building, the order) and the change
// protocol; work_area_transaction.cpp the transactions; work_area_copies.cpp what the engine's
// whole-table operations do on an area (its visible records, an append from another table);
// work_area_entries.cpp the entries of the order for a pass that reads its records itself.
//
// Positions: a record 1..count, or eof (recno count+1, a blank record buffer). bof() tells that
// the last backward move ran past the first visible record; the area then stands on that record.
// Records marked deleted are hidden from every move: top, bottom, skips, seeks and relation
// positioning step over them; only goTo() lands on a deleted record (to go back to a remembered
// position), and deleted() tells.
//
// Order: natural (record number) when no index is open or order 0 is set; else the index of
// setOrder(n), 1-based, the first opened index by default. Every open index is updated on each
// append and write, whichever order is current.
//
// The record buffer: moves read the record from the file (in shared mode that is how another
// station's change is seen, see "Reads in batches"); put() changes the buffer only and write()
// stores it, updating every open index (old key out, new key in) and writing changed memo texts to
// fresh memo blocks. A move with unwritten changes writes them first, and fails without moving if
// that write fails.
//
// Reads in batches (shared use): a move reads the records it reaches in batches: the records of
// the next entries of the index page at hand and of the leaves after it that the index's cache
// holds (those close together in one read), or in natural order the records that follow,
// RecordBatch::kBytes at a time. In index order the first batch after a new read (a positioning
// call's too) holds RecordBatch::kFirst entries and each further one twice as many, up to
// kRecords (on a network file system eight times as many, up to kRecordsFar): a screen that
// refreshes on every key reads the rows it shows, a long scan full batches. A batch is read inside
// a read hold of the controlling index (in natural order of the first open index;
// IndexFile::beginRead): one lock, one header read (with the next leaf; on a network file
// system with the leaves a batch of that size goes on into, Cursor::pagesAhead) and one unlock,
// after which no change of the table through the engine is in flight, so the batch holds whole
// records, together with the index pages they were found through, of one moment; the table's record count is read once
// in it. Skips then go on inside the batch, its page and the leaves read with it, without any file access (the cursor
// follows AtHand), and take a new hold when they need a record or a page that is not at hand;
// when the index changed since the pages at hand were read, the cursor finds its place again
// before new records are read, so a record is never taken from one state and its entry from
// another. The positioning calls (goTop, goBottom, goTo, seek, reread, a skip of 0) and
// refresh() start a new batch, so they see every change another station committed before them;
// a viewer calls refresh() when it answers a key, so that a record another station deleted
// vanishes from the screen at once. What stays: lockRecord() reads the record again from the
// file under its lock, and write() reads the old record from the file before it changes it. This
// station's own changes end the batch. In exclusive use batches need no hold (nobody else writes).
// A table without an open index has no mark to guard its batches: they are read as they are.
// What a batch costs: the hold (a lock, the index header, an unlock; when the step leaves its
// page, the next leaves are read together with the header) and the index pages it must read; the
// records themselves come from the table file's mapping (dbf_file.h) without a system call, in
// whatever order the index gives them. Without a mapping (on a network file system, where every
// call is a round trip and a mapping would show the client's stale cache) the runs of records
// close together are read with one File::readMany, which sends them at once, so that a batch
// costs about one round trip for its records. Memo texts a pass shows are read a batch at a time
// too (RecordBatch::memo). No table data is kept once a batch ends, and deliberately: the index's
// change counter does not move when another station writes a record without changing its keys
// (the index entries stay as they are), so a cache of table records checked against that counter
// would show a record another station has since changed. The mapping keeps nothing of its own:
// it shows the file as it is, the same pages a read from the file would copy.
//
// Table and indexes in step (see "table state" in index_file.cpp):
// - Every change of the table through an area (appendRecord/appendBlank, write, markDeleted,
//   recall, and the engine's appendFrom and replaceTable) first marks every open index file as
//   "being changed" (IndexFile::beginTableChange), then changes the table (a new record appears
//   with its values in one write, see dbf_file.h), then updates the indexes, and only when all of
//   them are updated clears their marks with the table's new state. A kill at any write leaves
//   the old state, or marked indexes that the next open rebuilds. An index whose update failed
//   keeps its mark (abandoned) for the next open; a new record whose index entry could not be made
//   is marked deleted. Index files of the table that are not open at the change are not marked:
//   their next open finds them behind by the table state they remember (when the change moved
//   the header, the first, middle or last record; the screens write with every index open).
// - Opening an index with an expression (setIndexes) rebuilds it from the table, in place and with
//   the progress display given, when IndexFile::matchTable finds its mark left by a writer that
//   died (Interrupted) or its mark clear but the table state it remembers not the table's
//   (Behind: records appended by another program, a header count changed); a live writer's mark
//   (InFlight) is trusted. A missing or unreadable file (among them one a writer left dirty when
//   it died alone, and one of the old version) is built afresh as before.
// - A damaged index found while in use (a page checksum failure or any Corrupt from an index
//   during a move, a seek or an update) is rebuilt in place from the table with the progress
//   display given to setIndexes, and the move or seek is done again on the rebuilt index.
// - Records past the header's count (dbf_file.h) are never written over: appends refuse; the
//   record-order copies of the engine (copyTo in natural order, pack, sortTo) recover them.
//
// Locks (shared mode only; in exclusive mode every lock call is granted without a lock):
//   lockRecord()  the current record's lock byte; re-reads the record when the buffer holds no
//                 unwritten change, so the caller edits what is on file.
//   lockFile()    the whole-file range.
//   appendRecord() (and appendBlank()) takes the append lock and keeps it, with the new
//                 record's lock, until unlockRecord() or unlockAll(): nobody else appends
//                 meanwhile.
//   unlockAll()   releases everything (the whole-file range covers this station's record lock
//                 bytes too, so releasing the file lock releases them as well).
// Lock calls never wait: Busy means another station holds it.
//
// Transactions (beginTransaction .. commit or rollback; the design in rollback_journal.cpp): the
// changes in between stand together or not at all, made in place under a rollback journal. In
// shared mode the transaction holds the table's transaction lock and the append lock for its
// length (other stations' changes wait, up to a short wait, then get Busy; their reads go on), its
// appends are counted in the header only at the commit, and every record it changed stays locked
// until its end (unlockRecord and unlockAll keep those locks, and the append lock, meanwhile). A
// change outside a transaction takes the transaction lock shared for its length, and first rolls
// back the journal of a transaction that died. Closing an area rolls back its open transaction.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "table/bulk_reader.h"
#include "table/dbf_file.h"
#include "table/index_file.h"
#include "table/memo_file.h"
#include "table/record_batch.h"
#include "table/rollback_journal.h"
#include "table/status.h"
#include "values/expression.h"

namespace kv::table {

class Engine;
struct TableCheck;

using Progress = std::function<void(long recno, long count)>;
// Field values by name, for an append with values.
using FieldValues = std::vector<std::pair<std::string, values::Value>>;

// An index file to open on a table: its name (with or without ".kvx", relative to the table's
// folder unless it holds a '/') and, optionally, its key expression. With an expression a
// missing or damaged index file is rebuilt from the table; an existing file whose expression
// differs, or that was left behind by its table (see the note at the top), is rebuilt too.
// Without one the file is taken as it is. With rebuild (and an expression) the file is built
// afresh from the table whatever it holds, in the one pass of its open, and replaces the old file
// keeping its owner, group and mode.
struct IndexSpec {
  std::string name;
  std::string expression;
  bool rebuild = false;
};

// A field carried by an append from another table: its position there and here.
struct FieldCarry {
  int from, to;
};

enum class SeekMode {
  Partial,  // found when a key begins with the sought text (the usual seek)
  Exact,    // found only when the whole key equals the sought text padded with blanks
  Soft,     // as Partial, but when not found the area stands on the next greater key (or eof)
};

class WorkArea {
 public:
  WorkArea(const WorkArea&) = delete;
  WorkArea& operator=(const WorkArea&) = delete;
  ~WorkArea();

  const std::string& alias() const { return alias_; }
  // Path without extension ("/data/system"); the table file is base() + ".dbf".
  const std::string& base() const { return base_; }
  const std::string& dbfPath() const { return dbf_->path(); }
  bool shared() const { return shared_; }
  bool readOnly() const { return dbf_->readOnly(); }
  const FieldList& fields() const { return dbf_->fields(); }
  int fieldIndex(std::string_view name) const;  // -1 when the table has no such field

  // --- position -------------------------------------------------------------------------------
  std::uint32_t recno() const { return recno_; }
  bool eof() const { return eof_; }
  bool bof() const { return bof_; }
  bool found() const { return found_; }  // the outcome of the last seek
  bool deleted() const { return !eof_ && !buffer_.empty() && buffer_[0] == '*'; }

  // Records in the file, deleted ones included (the physical count).
  Status recordCount(std::uint32_t* out);
  // Complete records past the header's count, and how many are live (DbfFile::recordsPastCount).
  Status recordsPastCount(std::uint32_t* total, std::uint32_t* live) { return dbf_->recordsPastCount(total, live); }
  // Whether records may be appended (DbfFile::checkAppend): not over live records past the count.
  Status checkAppend() { return dbf_->checkAppend(); }
  // Records not marked deleted: the count users are shown.
  Status visibleCount(std::uint32_t* out);

  Status goTop();
  Status goBottom();
  // Any record 1..count, deleted or not; another number goes to eof.
  Status goTo(std::uint32_t recno);
  Status skip(long n = 1);
  // Seeks key in the controlling index (Invalid when natural order). Sets found(); on no match
  // the area is at eof, or for Soft on the next greater key.
  Status seek(std::string_view key, SeekMode mode = SeekMode::Partial);
  // Reads the current record again from the file, dropping unwritten changes.
  Status reread();
  // One read hold (IndexFile::beginRead) on the controlling index across many moves, seeks and
  // reads, until releaseReads(): they then take no lock and read no header each. For a run of
  // reads while this station's transaction keeps every other change of the table out; kept for a
  // bounded batch only, since another station's open of the table waits for it. No change may be
  // made through the area meanwhile (a damaged index found under it gives the hold up to be
  // rebuilt). Nothing to hold in natural order or in exclusive use.
  Status holdReads();
  void releaseReads();
  // Ends the current batch of reads (see "Reads in batches" above): the next move reads the index
  // and the records from the files. A viewer calls it whenever it answers a key, so that what
  // another station changed or deleted meanwhile shows at once.
  void refresh() { newRead(); }

  // --- fields ---------------------------------------------------------------------------------
  Status get(int field, values::Value* out) const;
  Status get(std::string_view name, values::Value* out) const;
  // The stored bytes of field (a position from fieldIndex; for an M field its block reference) in
  // the record buffer, with no copy: what a report prints many of. "" for an unknown position.
  std::string_view stored(int field) const {
    if (field < 0 || static_cast<std::size_t>(field) >= fields().size() || buffer_.size() != dbf_->recordLength())
      return {};
    const auto i = static_cast<std::size_t>(field);
    return std::string_view(buffer_).substr(dbf_->fieldOffset(i), static_cast<std::size_t>(fields()[i].width));
  }
  // The record buffer's bytes (the deletion mark first, recordLength bytes), and where a field
  // (a position from fieldIndex) lies in them: a report copies records to format them elsewhere.
  std::string_view record() const { return buffer_; }
  std::size_t fieldOffset(int field) const { return dbf_->fieldOffset(static_cast<std::size_t>(field)); }
  // The value, or nil when the field is unknown or cannot be read (memo block damaged).
  values::Value value(std::string_view name) const;
  // Changes the buffer; Invalid at eof, for an unknown field or a read-only table.
  Status put(int field, const values::Value& value);
  Status put(std::string_view name, const values::Value& value);
  // Changes the buffer to hold these stored bytes in field (not a memo field; width bytes), as
  // they are: a blank number or logical stays blank, which no value put() takes gives.
  Status putStored(int field, std::string_view stored);
  bool dirty() const { return dirty_; }
  // Stores the buffer in the file and updates every open index; nothing to do when not dirty.
  Status write();
  // A change's failure as its user should read it: when the file server of a network folder
  // was lost (or dropped this station's locks while the link was down), the message names the
  // table and says that the change was not stored. Every changing operation here answers so
  // (a refused record lock says that the server was lost); a caller whose change fails on an
  // earlier step (the move to the record) passes it through.
  Status notStored(Status s) const;

  // Appends a record holding the values (the other fields blank; memo texts into the memo file
  // first) and makes it current (shared: under the append lock, see above). The record appears in
  // the table with its values in one write. Invalid for an unknown field (nothing written); Corrupt
  // while the table holds live records past its count. When an open index cannot take the new key
  // (or its mark cannot be cleared), the record is marked deleted and the failure returned.
  Status appendRecord(const FieldValues& values);
  // appendRecord with no values: a blank record.
  Status appendBlank();
  // appendRecord of a record already in its stored form (deletion mark first, recordLength bytes,
  // memo fields blank) and the memo texts of some fields by position.
  Status appendStored(std::string bytes, const std::vector<std::pair<int, std::string>>& memos);
  // Many such records at once, inside a transaction only (Invalid otherwise): the memo texts and
  // the records in large writes, then each open index updated entry by entry, or built again in
  // one pass when more records come than the table held. The area ends on the last new record.
  struct StoredRecord {
    std::string bytes;
    std::vector<std::pair<int, std::string>> memos;
  };
  // With indexesAtCommit the index entries are left out and every open index is built again in
  // one pass at the commit instead: a transaction that appends more records than the table held,
  // in several calls, builds once rather than inserting entry by entry after its first call.
  Status appendStoredMany(const std::vector<StoredRecord>& records, bool indexesAtCommit = false);
  // Sets / clears the deletion mark of the current record and stores it at once.
  Status markDeleted();
  Status recall();

  // --- locks ----------------------------------------------------------------------------------
  Status lockRecord();
  Status unlockRecord();  // the current record's lock, and the append lock when held
  bool recordLocked(std::uint32_t recno) const;
  Status lockFile();
  void unlockAll();

  // --- transactions (see the note at the top) --------------------------------------------------
  // Starts one. Invalid when one runs already, on a read-only table, or while an open index file
  // lies outside the table's folder (the journal names plain names in it only); Busy when another
  // station's change or transaction holds the table past a short wait. A dead transaction's journal
  // is rolled back first.
  Status beginTransaction();
  // Syncs the changes and removes the journal: from then on they stand; the locks of the
  // transaction are released. When it fails before that point, the transaction is rolled back
  // and the failure returned.
  Status commit();
  // Puts the table, its memo file and its open indexes back as they were at beginTransaction(),
  // releases the transaction's locks and goes to the top.
  Status rollback();
  bool inTransaction() const { return journal_ != nullptr; }

  // --- indexes --------------------------------------------------------------------------------
  // Closes the open indexes and opens these, staying on the same record; the first gives the
  // order. progress is called during any rebuild.
  Status setIndexes(const std::vector<IndexSpec>& defs, const Progress& progress = {});
  std::size_t indexCount() const { return indexes_.size(); }
  // The file of the index named name (".kvx" added; beside the table unless name has a folder).
  std::string indexPath(const std::string& name) const;
  const IndexFile& index(std::size_t i) const { return *indexes_[i].file; }
  int order() const { return order_; }
  // 0 natural order, 1..indexCount() an open index; stays on the same record.
  Status setOrder(int order);
  // The key the controlling (or given, 1-based) index holds for the current record.
  Status currentKey(int order, std::string* out) const;
  // Rebuilds every open index afresh from the table, all by one pass over it.
  Status reindex(const Progress& progress = {});
  // Whether the table's header, its file and its open index files agree (table_check.h).
  Status check(TableCheck* out);

  // --- relations ------------------------------------------------------------------------------
  // After every move of this area, child is positioned on the first visible record whose key
  // in its controlling index begins with the value of expression on this area's record (eof
  // when there is none). Invalid when the expression does not compile or child has no index.
  Status setRelation(WorkArea* child, std::string_view expression);
  void clearRelations();

  // Calls each for every visible record in record order without moving the area (the source
  // gives that record's fields); stops early when each returns false.
  Status scanVisible(const std::function<bool(std::uint32_t recno, const values::FieldSource& record)>& each);

  // A source of this area's current field values for expressions.
  const values::FieldSource& fieldSource() const;

  // --- filter ---------------------------------------------------------------------------------
  // Hides every record for which keep returns false from all moves and seeks, as deleted records
  // are hidden (a pick list of what is still free to choose); an empty function shows them all.
  // Counts and rebuilt indexes are not filtered.
  void setFilter(std::function<bool(const values::FieldSource& record)> keep);

  // --- the entries of the order (work_area_entries.cpp) -----------------------------------------
  // A pass that makes its rows from copies of records in several jobs at once (a printed
  // report) takes the record numbers of the controlling index's entries from here, a run at a
  // time, and reads the records by number itself. Only where a record's bytes tell whether it
  // is visible: an index order and no filter (whose function runs on the area, one record at a
  // time); the pass leaves out the deleted records itself.
  bool entriesTellVisibility() const { return order_ > 0 && !filter_; }
  // From the current record's entry (first: that entry included; the area stays where it is),
  // the record numbers of up to n further entries in the order, read under one read hold of the
  // index (see "Reads in batches"). *end: no entry is left. Only the index is read, and with
  // first false nothing of the table: the next run's entries may be taken while jobs read the
  // records of the one before (readEntry). Without repair a damaged index is not rebuilt (that
  // reads the table): the Corrupt failure comes back, the position kept, for a call with
  // repair once those jobs are done. On a failure recnos is empty.
  Status entriesAhead(bool first, std::size_t n, bool repair, std::vector<std::uint32_t>* recnos, bool* end);
  // The records of those entries, while no job reads any (under a read hold again): the
  // numbers past the table's count are left out, as a batch leaves them out. When some of the
  // records would not be served from the table file's mapping, they are all read here into
  // *records (back to back, in the order of recnos); else *records is empty and readEntry
  // reads each, from several jobs at once if need be (a copy from the mapping changes nothing
  // shared), until the area's next call other than entriesAhead.
  Status entryRecords(std::vector<std::uint32_t>* recnos, std::string* records);
  Status readEntry(std::uint32_t recno, std::string* out) { return dbf_->readRecord(recno, out); }

  // --- for the engine (engine.h), which opens, closes and rewrites areas -------------------------
  // Engine::open makes areas; indexCachePages as OpenOptions::indexCachePages.
  WorkArea(Engine& engine, std::string alias, std::string base, std::unique_ptr<DbfFile> dbf,
           std::unique_ptr<MemoFile> memo, bool shared, std::size_t indexCachePages);
  // Writes unwritten changes of the buffer; nothing to do when there are none.
  Status flushIfDirty();
  // The files of the area, for the whole-table copies that read them in bulk.
  DbfFile& dbf() { return *dbf_; }
  MemoFile* memo() { return memo_.get(); }
  // Not deleted and kept by the filter.
  bool visibleBytes(const std::string& bytes) const;
  // The text of memo field `field` of the record bytes; through: read with this reader (a pass
  // over the table in record order) rather than straight from the memo file.
  Status memoText(int field, const std::string& bytes, std::string* out, MemoFile::Reader* through = nullptr) const;
  // The visible records in the area's order, or with recordOrder in record order whatever the
  // area's order (the records past the header's count included, see dbf_file.h).
  Status visibleRecords(bool recordOrder, std::vector<std::uint32_t>* recnos);
  // Appends every live record of the table src (its memo file srcMemo) as one change, carrying
  // the fields of carry; the indexes are updated; the area ends on the last new record.
  Status appendCarried(DbfFile& src, MemoFile* srcMemo, const std::vector<FieldCarry>& carry, const Progress& progress);
  // The change protocol (see the note at the top): marks every open index, clears the marks of
  // those updated (the others are abandoned with their mark).
  Status beginTableChange();
  Status endTableChange(const std::vector<bool>& updated);
  // For the rewrite operations: swap in the files of a replacement table.
  void adoptFiles(std::unique_ptr<DbfFile> dbf, std::unique_ptr<MemoFile> memo);
  // Drops the relations of this area to child (an area being closed).
  void dropRelationsTo(const WorkArea* child);
  // beginTransaction as one table of a group (Engine::beginTransaction): leader names the
  // group's leader in a follower, followers the others in the leader.
  Status beginTransaction(const std::string& leader, const std::vector<std::string>& followers);
  // The two halves of commit(): everything synced, then the journal made void and removed. With
  // toSync, the changed files are added to it for the caller to sync together with other tables'
  // (syncChangedFiles) instead of being synced here.
  Status prepareCommit(std::vector<JournaledFile*>* toSync = nullptr);
  Status finishCommit();
  // Releases what the transaction held: its records' locks, the append and transaction locks.
  void endTransaction();

 private:
  struct OpenIndex {
    std::unique_ptr<IndexFile> file;
    std::optional<values::Expression> expr;
    std::optional<IndexFile::Cursor> cursor;
  };
  struct Relation {
    WorkArea* child;
    values::Expression expr;
  };
  class RecordSource;
  class ReadHold;
  class ChangeGuard;

  // --- the area (work_area.cpp) ----------------------------------------------------------------
  bool undeleted(const std::string& bytes) const { return !bytes.empty() && bytes[0] != '*'; }
  // The value of expr on a record's bytes; Invalid naming what (and the error) when it fails.
  Status evaluate(const values::Expression& expr, const std::string& bytes, const std::string& what,
                  values::Value* out) const;
  Status keyOf(const OpenIndex& ix, const std::string& bytes, std::string* key) const;
  // Puts value into field (a valid position) of the record bytes; a memo field's text goes into
  // memos instead, to be written to the memo file with the record.
  void place(int field, const values::Value& value, std::string* bytes, std::map<int, std::string>* memos) const;
  platform::LocalDate today() const;
  Status afterMove();

  // --- positioning and reading (work_area_moves.cpp) -------------------------------------------
  // Reads record into the buffer and becomes current there (no deleted check).
  Status load(std::uint32_t recno);
  // Makes bytes, just read from the file, the buffer of record recno.
  void adopt(std::uint32_t recno, std::string bytes);
  void setEof();
  // The first (or, with bottom, the last) visible record in the current order.
  Status goEnd(bool bottom);
  Status syncCursor(OpenIndex& ix, bool* exact);
  // Ends the current batch: the next move reads from the files, starting a new run of batches.
  void newRead() { batch_.restart(); }
  // Starts a new batch with the records of recnos (those past the count left out).
  Status readBatch(std::vector<std::uint32_t> recnos);
  // The record of the entry the cursor stands on: from the batch, or read (under hold) in a new
  // batch together with the records of up to ahead entries on along the page.
  Status cursorRecord(OpenIndex& ix, bool forward, std::size_t ahead, ReadHold& hold, std::string* out);
  // Record recno in natural order: from the batch, or read (under hold) in a new batch together
  // with the records after it (before it, going backward); Invalid past the last record.
  Status naturalRecord(std::uint32_t recno, bool forward, ReadHold& hold, std::string* out);
  std::size_t leafReadAhead() const;
  Status stepIndex(long n);
  Status stepNatural(long n);
  // After a skip ran past the end (eof) or the beginning (bof on the first visible record).
  Status ranOffEnd(bool forward);
  Status skipOnce(long n);
  Status seekOnce(std::string_view key, SeekMode mode);

  // --- writing and locks (work_area_writes.cpp) ------------------------------------------------
  Status storeMemos(std::string* bytes);
  // The common part of the appends: bytes with memos (texts by field) going in.
  Status appendPlaced(std::string bytes, const std::map<int, std::string>& memos);
  // Sets the deletion mark of the current record to mark and stores it under the protocol.
  Status storeMark(char mark);
  Status writeBuffer();
  // s, or when it failed because the file server was lost, a message naming the table that says
  // so, followed by consequence.
  Status serverLost(Status s, std::string_view consequence) const;

  // --- index files (work_area_indexes.cpp) -----------------------------------------------------
  IndexFile::Cursor makeCursor(IndexFile& file) const;
  Status openIndex(const IndexSpec& def, const Progress& progress, OpenIndex* out);
  // Compiles an index's key expression against the fields of the table; width: the width of
  // its keys, taken from the key of a blank record.
  Status compileKey(const std::string& path, const std::string& exprText, OpenIndex* ix, int* width);
  // An index file to build afresh: its path, its key expression, and the index it becomes.
  struct FreshIndex {
    std::string path, expression;
    OpenIndex ix;
  };
  // Builds the index file at path from the table in one pass and opens it into ix (without a
  // cursor).
  Status buildFresh(const std::string& path, const std::string& exprText, const Progress& progress, OpenIndex* ix);
  // Builds every one of fresh (distinct paths) by one pass over the table, each under a
  // temporary name renamed into place, and opens them (without cursors).
  Status buildFresh(std::vector<FreshIndex>& fresh, const Progress& progress);
  // Builds ix's open file from the table (in place), storing the table's state in it.
  Status buildIndex(OpenIndex& ix, const Progress& progress);
  // The same for several open files by one pass over the table.
  Status buildIndexes(const std::vector<OpenIndex*>& list, const Progress& progress);
  // A damaged index found in use: built again in place with the progress display, a new cursor.
  Status rebuildInPlace(OpenIndex& ix);
  // Notes a Corrupt status of an index operation on ix (for repairing()).
  Status indexStatus(OpenIndex& ix, Status s);
  // Runs op; when it failed on a damaged index, rebuilds that index and runs op once more.
  // (A template, so that a move pays no allocation for the function it is given.)
  template <class Op>
  Status repairing(Op&& op) {
    damaged_ = nullptr;
    Status s = op();
    if (s.code() != Status::Code::Corrupt || !damaged_) return s;
    if (Status r = repairDamaged(); !r) return r;
    return op();
  }
  // Rebuilds the index whose operation last gave Corrupt (damaged_).
  Status repairDamaged();
  Status tableState(TableState* out);

  // --- transactions (work_area_transaction.cpp) ------------------------------------------------
  // A single change outside a transaction, in shared mode: the transaction lock shared for its
  // length (*took tells whether it was taken), a dead transaction's journal rolled back first.
  Status enterChange(bool* took);
  void leaveChange();
  // The files of the area as the transaction's journal sees them, and back.
  void wrapFiles();
  void unwrapFiles();

  // The table and its place.
  Engine& engine_;
  std::string alias_;
  std::string base_;
  std::unique_ptr<DbfFile> dbf_;
  std::unique_ptr<MemoFile> memo_;
  bool shared_;
  std::map<std::string, int> fieldByName_;
  std::unique_ptr<RecordSource> source_;
  std::function<bool(const values::FieldSource&)> filter_;
  std::vector<Relation> relations_;

  // The position and the record buffer.
  std::uint32_t recno_ = 1;
  bool eof_ = true, bof_ = false, found_ = false;
  std::string buffer_;
  std::map<int, std::string> pendingMemos_;
  bool dirty_ = false;
  // The buffer was read at the entry the controlling index's cursor stands on and not changed
  // since (so the cursor needs no repositioning before the next step).
  bool bufferAtCursor_ = false;
  RecordBatch batch_;  // the records of the current batch (see "Reads in batches")
  // The entry entriesAhead() gave last, where its next run goes on.
  std::string entryKey_;
  std::uint32_t entryRecno_ = 0;
  std::string spare_;  // a record buffer given up, reused by the next skip

  // The index files and the order.
  std::vector<OpenIndex> indexes_;
  int order_ = 0;
  Progress rebuildProgress_;         // as given to setIndexes, for rebuilds while in use
  OpenIndex* damaged_ = nullptr;     // the index whose operation last gave Corrupt
  IndexFile* heldReads_ = nullptr;   // the index of holdReads(), until releaseReads()
  std::size_t indexCachePages_ = 0;  // OpenOptions::indexCachePages

  // The locks this station holds on the table.
  std::set<std::uint32_t> lockedRecords_;
  bool fileLocked_ = false;
  bool appendLocked_ = false;

  // The transaction.
  std::unique_ptr<RollbackJournal> journal_;  // while a transaction runs
  std::set<std::uint32_t> txnRecords_;        // the records it changed or appended
  bool txnAppended_ = false;
  bool txnIndexesOwed_ = false;  // appends with indexesAtCommit wait for the commit's index builds
};

}  // namespace kv::table
