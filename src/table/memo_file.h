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
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "table/status.h"

namespace kv::table {

class MemoFile {
 public:
  static constexpr std::size_t kBlockSize = 512;
  static constexpr std::uint64_t kAllocLockByte = 999'999'990;
  static constexpr std::size_t kMaxText = 16u << 20;  // a guard against runaway reads

  // Writes a new memo file holding no texts (replacing one of that name) and syncs it.
  static Status create(platform::FileSystem& fs, const std::string& path);
  // Opens and checks the header; NotFound when missing, Corrupt for a bad header.
  static Status open(platform::FileSystem& fs, const std::string& path, bool readOnly,
                     std::unique_ptr<MemoFile>* out);

  const std::string& path() const { return path_; }
  void adoptPath(std::string path) { path_ = std::move(path); }

  // The text starting at block; Corrupt (naming the file) for a block past the end or a text
  // that reaches the end of the file without its end mark (then text is empty).
  Status read(std::uint32_t block, std::string* text);
  // Stores text in fresh blocks and gives its first block; an empty text stores nothing and
  // gives block 0 (the record then holds blanks).
  Status write(const std::string& text, std::uint32_t* block);
  Status sync();

 private:
  MemoFile() = default;
  std::unique_ptr<platform::File> file_;
  std::string path_;
};

// The 10-character reference a record holds for block (blanks for 0), and back: *block 0 for blanks;
// Corrupt ("bad memo reference") for text that is no block number.
std::string memoReference(std::uint32_t block);
Status parseMemoReference(std::string_view stored, std::uint32_t* block);

}  // namespace kv::table
