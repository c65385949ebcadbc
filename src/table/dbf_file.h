// One .dbf table file: header, field descriptors, fixed-width records, and the locks that
// stations take on it.
//
// Layout: 32-byte header (version 0x03, or 0x83 with a memo field; date of last update as
// YY-1900, MM, DD; record count, uint32 little-endian, at 4; header length at 8 and record
// length at 10, uint16; code page byte at 29, see below), one 32-byte descriptor per
// field (name, zero-filled, in 11 bytes; type letter at 11; width at 16; decimals at 17), the
// 0x0D terminator, then the records (deletion mark ' ' or '*' and the field texts) and the 0x1A
// end mark.
//
// Code pages: the program holds every text in code page 437 and marks the tables it creates so
// (byte 0x01). A table marked as Windows-1252 (bytes 0x03, 0x57, 0x58, 0x59, as programs on
// Windows mark theirs) keeps that code page in the file: its records are translated to code page
// 437 as they are read and back as they are written (cp1252ToCp437, one to one, so that bytes
// the program never changed go back as they were). A table with no mark (0) or any other one is
// read as code page 437.
//
// Invariants
// - The count in the header never names a record that is not completely in the file: an append
//   writes the record (and the end mark) first and the header count last, so a failed or torn
//   append leaves the old count and a file that opens as before.
// - A record appears with its values in one write: appendRecord() writes the record marked
//   deleted (with the end mark), then the header count, then the record's own deletion mark. A
//   stop after the first write leaves a deleted record past the count, after the second a counted
//   deleted record; both hide the record everywhere, and nothing blank ever shows.
// - Records past the count: complete records after the last counted one are records the header
//   does not count (another program cut the count, or appended without moving it). A deleted one
//   (what a stopped append of ours leaves) is overwritten by the next append; a live one (not
//   marked deleted) is never written over: appends refuse (Corrupt, naming the file) while the file
//   holds one, and the record-order reads of a reorganisation (readAnyRecord) recover them. Other
//   bytes past the count (a cut-off record, the end mark) are ignored and overwritten.
// - In shared mode recordCount() reads the count from the header on each call, and every record
//   is read from the file. On a local disk reads go through the file's read-only mapping
//   (File::mapReads), which shows the file's pages as they are, other stations' writes included,
//   at the cost of a copy rather than a system call (on a network file system there is no mapping
//   and shared reads go past the client's cache: File::mayCacheReads); a file another program cut short gives a failed
//   read. A read of records within the count last read does not read the header again: while the file is open shared
//   the count only grows (a pack or zap needs exclusive use), so those records are in the file. In exclusive mode the
//   count is kept in memory.
// - state() is the table state an index file remembers (index_file.h, TableState): the header
//   count and a stamp over the header's first 12 bytes (version, date of last update, count,
//   lengths) and the first, middle and last counted records. The format stays the standard .dbf one:
//   nothing of ours is stored in the table.
//
// Locks (all on lock bytes far past any real data, so they never hide file contents):
//   kOpenLockByte    taken shared by every shared open and exclusively by an exclusive open;
//                    held for as long as the file is open. lockOpen() takes it.
//   kAppendLockByte  taken by lockAppend() before an append reads the count; whoever holds it
//                    is the only station that moves the count.
//   kTransactionLockByte, kRecoveryLockByte  a transaction's, and the rollback of a dead one's
//                    (see the lock protocol in rollback_journal.cpp).
//   kRecordLockBase + recno  one byte per record, lockRecord()/unlockRecord().
//   [kRecordLockBase + 1, + kRecordLockSpan)  the whole-file lock, lockFile(); it conflicts
//                    with every record lock of any other station.
// No lock call waits: a lock held elsewhere answers Busy and the caller decides what to show.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/clock.h"
#include "platform/file.h"
#include "table/field.h"
#include "table/status.h"

namespace kv::table {

class DbfFile {
 public:
  static constexpr std::uint64_t kOpenLockByte = 999'999'990;
  static constexpr std::uint64_t kTransactionLockByte = 999'999'991;
  static constexpr std::uint64_t kRecoveryLockByte = 999'999'992;
  static constexpr std::uint64_t kAppendLockByte = 999'999'995;
  static constexpr std::uint64_t kRecordLockBase = 1'000'000'000;
  static constexpr std::uint64_t kRecordLockSpan = 0xFFFFFFFFull;

  // Writes a new empty table file (replacing one of that name) and syncs it; invalid fields
  // give Invalid and no file.
  static Status create(platform::FileSystem& fs, const std::string& path, FieldList fields, platform::LocalDate today);
  // Opens and validates the header against the file size. Corrupt (naming the file) for a bad
  // header or a file shorter than its count says; NotFound when there is no such file.
  static Status open(platform::FileSystem& fs, const std::string& path, bool readOnly, std::unique_ptr<DbfFile>* out);

  const std::string& path() const { return path_; }
  // After the file was renamed into place under a new name (see table_replace.h).
  void adoptPath(std::string path) { path_ = std::move(path); }
  const FieldList& fields() const { return fields_; }
  bool hasMemo() const { return hasMemo_; }
  std::uint16_t headerLength() const { return headerLength_; }
  std::uint16_t recordLength() const { return recordLength_; }
  // Where record recno (from 1) begins in the file: after the header, each record whole. Record
  // count + 1 begins where the records end, which is where the next one is appended.
  std::uint64_t recordOffset(std::uint32_t recno) const {
    return headerLength_ + static_cast<std::uint64_t>(recno - 1) * recordLength_;
  }
  // Byte offset of field i inside a record (after the deletion mark).
  std::size_t fieldOffset(std::size_t i) const { return offsets_[i]; }
  bool readOnly() const { return readOnly_; }
  // The code page byte of the header, and whether the records are Windows-1252 in the file.
  unsigned char codePage() const { return codePage_; }
  bool windows1252() const { return windows1252_; }

  // Shared mode re-reads the count from the header on every recordCount(), and on a network file
  // system reads past the client's cache (File::mayCacheReads), so that they show what other
  // stations wrote.
  void setShared(bool shared) {
    shared_ = shared;
    file_->mayCacheReads(!shared);
  }
  bool shared() const { return shared_; }
  // The file lies on a network file system (File::remote): a read costs a round trip there, so a
  // few bytes more per read are cheaper than another read.
  bool remote() const { return file_->remote(); }

  Status recordCount(std::uint32_t* out);
  // Asks the file's server whether it still has this open: an IoError naming the file when not
  // (a refused lock says only that it failed; this tells a lost file server from other faults).
  Status reachable();
  // Complete records past the header's count, and how many of them are live (not marked deleted);
  // see the invariants above.
  Status recordsPastCount(std::uint32_t* total, std::uint32_t* live);
  // Whether an append may be made now: Corrupt, naming the file, while live records stand past the
  // count (the refusal the appends give).
  Status checkAppend();
  // The header count and the stamp of the table as it is in the file now (see the invariants).
  Status state(std::uint32_t* count, std::uint64_t* stamp);
  // The record's bytes (deletion mark first); Invalid when recno is not 1..count (the count read
  // again when recno lies past the count last read).
  Status readRecord(std::uint32_t recno, std::string* out);
  // Records first .. first+n-1 back to back, in one read (for passes over the table); Invalid when
  // they are not all within 1..count.
  Status readRecords(std::uint32_t first, std::uint32_t n, std::string* out);
  // Several runs of records read together (File::readMany: on a network file system they go out
  // at once, one round trip for all): each run's records back to back into its bytes, its status
  // Invalid when the run is not within 1..count (the count read again at most once). The result
  // is the first failure of another kind.
  struct RecordRun {
    std::uint32_t first = 0, n = 0;
    std::string bytes;
    Status status;
  };
  Status readRuns(std::span<RecordRun> runs);
  // As readRecord / readRecords, but the records past the count (recordsPastCount) count too:
  // recnos 1..allRecords() (for the record-order passes of a reorganisation, which recovers them).
  Status allRecords(std::uint32_t* out);
  Status readAnyRecord(std::uint32_t recno, std::string* out);
  Status readAnyRecords(std::uint32_t first, std::uint32_t n, std::string* out);
  Status writeRecord(std::uint32_t recno, const std::string& bytes);
  // Appends bytes as record count+1 in three writes: the record marked deleted and the end mark,
  // the header count and date, the record's own deletion mark (see the invariants). In shared
  // mode the caller holds the append lock. Corrupt, naming the file, while live records stand
  // past the count (nothing written).
  Status appendRecord(const std::string& bytes, platform::LocalDate today, std::uint32_t* recno);
  // Appends n records given back to back, in one write, then the header count (bulk copies into a
  // new table); refuses as appendRecord does.
  Status appendRecords(const std::string& bytes, std::uint32_t n, platform::LocalDate today);
  // Removes every record (zap): the header count first, then the file is cut.
  Status truncateRecords(platform::LocalDate today);
  Status sync();
  // File::startSync of the table file.
  void startSync();

  // In a transaction (rollback_journal.cpp): appends go past the header's count and are counted
  // only by writeHeldCount() at the commit; meanwhile recordCount() answers the count with them.
  // The caller holds the append lock from holdCount() to releaseCount(), so that nobody else moves
  // the count. holdCount() takes the count from the header first; releaseCount() reads it again
  // (after a rollback put the old header back).
  Status holdCount();
  bool countHeld() const { return holdCount_; }
  Status writeHeldCount(platform::LocalDate today) { return writeHeaderCount(count_, today); }
  Status releaseCount();
  // The file underneath, for the transaction's journal to wrap (JournaledFile) for its length.
  std::unique_ptr<platform::File>& fileSlot() { return file_; }

  [[nodiscard]] platform::LockResult lockOpen(bool exclusive);
  [[nodiscard]] platform::LockResult lockAppend();
  void unlockAppend();
  [[nodiscard]] platform::LockResult lockRecord(std::uint32_t recno);
  void unlockRecord(std::uint32_t recno);
  [[nodiscard]] platform::LockResult lockFile();
  void unlockFile();

  // A record of blanks (not deleted) for this table.
  std::string blankRecord() const { return std::string(recordLength_, ' '); }

 private:
  DbfFile() = default;
  Status writeHeaderCount(std::uint32_t count, platform::LocalDate today);
  Status parse(std::uint64_t fileSize);
  Status readSpan(std::uint32_t first, std::uint32_t n, std::uint32_t limit, std::string* out);
  // Appends n records at count+1 after the checks; the count as it was before in *count.
  Status appendAt(const std::string& bytes, std::uint32_t n, platform::LocalDate today, std::uint32_t* count);

  std::unique_ptr<platform::File> file_;
  std::string path_;
  FieldList fields_;
  std::vector<std::size_t> offsets_;
  bool hasMemo_ = false;
  bool readOnly_ = false;
  bool shared_ = false;
  std::uint16_t headerLength_ = 0;
  std::uint16_t recordLength_ = 0;
  std::uint32_t count_ = 0;
  unsigned char codePage_ = 0;
  bool windows1252_ = false;
  Status readCountFromHeader();  // holdCount's and releaseCount's read, no count held after it
  bool holdCount_ = false;
};

// How the program reads a table marked with a code page byte (see the top of this file).
enum class TableCodePage { Cp437, Windows1252, Other };
TableCodePage tableCodePage(unsigned char byte);

// The header bytes (descriptors and terminator) of a table with these fields; used by create
// and by tests that build odd files.
std::string dbfHeader(const FieldList& fields, std::uint32_t count, platform::LocalDate today);

}  // namespace kv::table
