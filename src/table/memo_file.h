// One .dbt memo file: the texts of a table's memo fields in 512-byte blocks.
//
// Layout: block 0 is the header; its first four bytes hold the next free block number
// (uint32 little-endian), byte 16 the version 0x03. A memo text starts at the beginning of a
// block and runs over as many blocks as it needs, ended by 0x1A 0x1A; the record holds the
// number of its first block.
//
// Invariants
// - Texts are never rewritten in place: a changed memo goes to fresh blocks at the end and the
//   record is pointed at them afterwards, so a failed write leaves the old text whole and the
//   record still pointing at it. The blocks written first, the next-free number last; a crash
//   between the two only leaves unused blocks, which the next writer writes after. Space of replaced texts is
//   given back when the table is rewritten (pack, sort, structure upgrade).
// - Several stations may write memos of one shared table at once; the allocation (take the end
//   of the file, write the blocks, move the next-free number on) runs under kAllocLockByte, held
//   only for that moment. Because it is so short, write() retries the lock for a little while
//   before it answers Busy, instead of making every caller run a wait message for it.
// - A memo file that only its owner writes while it fills it (a new table being written by a
//   copy, pack, sort or structure upgrade, or a table opened for exclusive use) takes its texts
//   through an Appender instead: no lock, no size call and no header write per text (see below).
// - Inside a transaction (rollback_journal.h) the allocation is held for the transaction's length
//   (beginHold/endHold): the lock is taken at its first text and kept, the end of the file is
//   taken once and then counted on, and the next-free number is written once, at the commit
//   (writeHeldEnd). Another station's texts wait for the transaction anyway (its change waits for
//   the transaction's lock), and a rollback cuts the file back to where the transaction found it,
//   so one text costs one write, and an Appender's texts one write per megabyte.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/file.h"
#include "table/status.h"

namespace kv::table {

class MemoFile {
 public:
  class Appender;
  class Reader;

  static constexpr std::size_t kBlockSize = 512;
  static constexpr std::uint64_t kAllocLockByte = 999'999'990;
  static constexpr std::size_t kMaxText = 16u << 20;  // a guard against runaway reads

  // Writes a new memo file holding no texts (replacing one of that name) and syncs it.
  static Status create(platform::FileSystem& fs, const std::string& path);
  // Opens and checks the header; NotFound when missing, Corrupt for a bad header.
  static Status open(platform::FileSystem& fs, const std::string& path, bool readOnly, std::unique_ptr<MemoFile>* out);

  const std::string& path() const { return path_; }
  void adoptPath(std::string path) { path_ = std::move(path); }

  // The text starting at block; Corrupt (naming the file) for a block past the end or a text
  // that reaches the end of the file without its end mark (then text is empty).
  Status read(std::uint32_t block, std::string* text);
  // The texts starting at blocks (0: none), each as read() gives it, read together
  // (File::readMany: on a network file system one round trip for all; a long text is then read
  // on by itself).
  Status readMany(std::span<const std::uint32_t> blocks, std::vector<std::string>* texts);
  // Stores text in fresh blocks and gives its first block; an empty text stores nothing and
  // gives block 0 (the record then holds blanks).
  Status write(const std::string& text, std::uint32_t* block);
  Status sync();
  // File::startSync of the memo file.
  void startSync();
  // The allocation held for a transaction (see the note above): beginHold marks its start (no
  // lock is taken yet), writeHeldEnd writes the next-free number when texts were added, endHold
  // gives up the lock and forgets the end (after a commit or a rollback).
  void beginHold() { hold_ = Hold{true}; }
  Status writeHeldEnd();
  void endHold();
  // The file underneath, for a transaction's journal to wrap (rollback_journal.h).
  std::unique_ptr<platform::File>& fileSlot() { return file_; }
  // The texts are Windows-1252 in the file, as the records of the table it belongs to
  // (DbfFile::windows1252): read and write translate them from and to code page 437.
  void setWindows1252(bool on) { windows1252_ = on; }
  // The clock a write pauses by while another station allocates: the station's (the work area
  // gives its engine's); the system's until one is given.
  void setClock(platform::Clock& clock) { clock_ = &clock; }

 private:
  MemoFile() = default;
  // The first block past the end of the file, where new texts go.
  Status endBlock(std::uint32_t* out);
  // Where the next text goes: endBlock(), or inside a hold its end as counted (the lock taken at
  // the first claim).
  Status claimEnd(std::uint32_t* out);
  // After texts were written up to block next: the header's next-free number, or the hold's end.
  Status movedEnd(std::uint32_t next);
  Status writeNextFree(std::uint32_t next);
  Status writeStored(const std::string& text, std::uint32_t* block);
  Status lockAllocation();
  std::unique_ptr<platform::File> file_;
  std::string path_;
  bool windows1252_ = false;
  platform::Clock* clock_ = &platform::systemClock();
  struct Hold {
    bool on = false;
    bool locked = false;    // the allocation lock is held
    bool moved = false;     // texts were added: the next-free number is to be written
    std::uint32_t end = 0;  // where the next text goes, once locked
  } hold_;
};

// Appends texts to a memo file that nobody else writes meanwhile. The end of the file is taken
// once, when the first text comes; the texts' blocks are numbered on from there, gathered in
// memory and written in large sequential writes, and the header's next-free number after them,
// by flush(). So the invariants above hold as for write(): a record may point at a block once
// flush() has written it (its caller writes records after flushing). Nothing is synced here.
class MemoFile::Appender {
 public:
  explicit Appender(MemoFile& memo) : memo_(memo) {}
  // Takes text and gives its first block (0 for an empty text, which stores nothing); writes the
  // gathered blocks when they reach a megabyte. Invalid when the file would pass its last block.
  Status add(const std::string& text, std::uint32_t* block);
  // Writes the gathered blocks, then the next-free number.
  Status flush();

 private:
  MemoFile& memo_;
  bool started_ = false;
  std::uint32_t first_ = 0;  // the block number of buf_'s first byte
  std::string buf_;
};

// Reads the texts of many records in one pass in record order (a copy or a pack): they are taken
// from a window of the file read 256 KiB at a time, so that texts stored one after the other (as
// those of records in record order mostly are) cost one read per window instead of one per text.
// Blocks once written never change (see above), so a window stays right for as long as it is
// used; a text the window does not hold whole is read from the file as read() does.
class MemoFile::Reader {
 public:
  explicit Reader(MemoFile& memo) : memo_(memo) {}
  // As MemoFile::read.
  Status read(std::uint32_t block, std::string* text);
  // The texts starting at blocks (0: none), each as read() gives it, read together
  // (File::readMany: on a network file system one round trip for all; a long text is then read
  // on by itself).
  Status readMany(std::span<const std::uint32_t> blocks, std::vector<std::string>* texts);

 private:
  // The text at offset `at` of the window when the window holds it whole.
  bool fromWindow(std::uint64_t at, std::string* text) const;

  MemoFile& memo_;
  std::uint64_t windowAt_ = 0;
  std::string window_;
};

// The 10-character reference a record holds for block (blanks for 0), and back: *block 0 for blanks;
// Corrupt ("bad memo reference") for text that is no block number.
std::string memoReference(std::uint32_t block);
Status parseMemoReference(std::string_view stored, std::uint32_t* block);

}  // namespace kv::table
