// Matching the rows of an import with the records on file, and with each other, in memory that
// does not grow with the rows' text: a row is found by its fields' values, never kept.
//
// RecordMatcher finds the visible records of a table that hold a row's values in some fields
// (the fields of --key, or every column of the file when rows equal to a record are looked for).
// Two ways, chosen when it is made:
// - Through an open index whose key reads nothing but those fields (UPPER(sys_no)+UPPER(prodname)
//   for --key sys_no,prodname or for a file with both columns): the row's key is sought, and the
//   records under it compared. Each row costs one seek, whatever the table's size. Inside the
//   import's transaction, which keeps every other station's change of the table out, the seeks
//   of a run of rows share one read hold of the index (one lock and one header read for the run
//   instead of a pair for each seek and each step); a run is kept short, since another station's
//   open of the table waits for it.
// - Otherwise through a table of digests: every visible record's digest of those fields with its
//   record number, 12 bytes a record, sorted once (12 MB for 1,000,000 records); a row's digest
//   gives the records to compare.
// Either way a record is a match only when its fields compare equal to the row's, read from the
// file: a digest that two different values share never makes a match.
//
// SeenKeys remembers digests of keys the rows gave before (12 bytes a slot, a fifth of them or
// more free, growing by half: about 15 MB for 1,000,000 keys), to find a key
// given twice in one file. There two different keys with one digest would be taken for the same
// key: a 64-bit digest makes that about one chance in 10^7 for a file of 1,000,000 distinct keys,
// and what follows is a refusal naming both lines, never a wrong write.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/import_rows.h"
#include "table/work_area.h"

namespace kv::cli {

// The 64-bit digest of a text (FNV-1a with a final mix).
std::uint64_t digestOf(std::string_view text);

class SeenKeys {
 public:
  // The line a key of this digest was given on first, or 0; remembers line when it is new.
  long firstLine(std::uint64_t digest, long line);

 private:
  void grow();
  std::size_t home(std::uint64_t digest) const {
    return static_cast<std::size_t>((static_cast<unsigned __int128>(digest) * slots_.size()) >> 64);
  }
  struct Slot {
    std::uint64_t digest = 0;
    std::uint32_t line = 0;  // 0: empty
  } __attribute__((packed));
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

class RecordMatcher {
 public:
  // Matching on fields (positions in the area's table; no memo field when caseless). caseless:
  // texts compare as keys do, without regard to letter case; otherwise byte for byte (memo texts
  // included). indexes: whether the area's open indexes may be used (they must match the table).
  static table::Status make(table::WorkArea& area, std::vector<int> fields, bool caseless, bool indexes,
                            std::unique_ptr<RecordMatcher>* out);

  // The records equal to rec on the fields, in record order, at most two (a second is enough to
  // tell that the fields do not single out a record). The area's position and order change.
  table::Status find(const NewRecord& rec, std::vector<std::uint32_t>* recnos);
  // Whether the record at hand (after find) holds rec's values in every field of columns, byte
  // for byte: then an update by rec changes nothing.
  table::Status sameAs(std::uint32_t recno, const NewRecord& rec, const std::vector<int>& columns, bool* same);
  // "index softwre0" or "a digest of every record", for the user.
  std::string how() const;
  // Gives up the read hold of the rows matched last: every kRowsPerHold rows of the file (a few
  // milliseconds of seeks), and before anything is written to the table.
  void pause();
  static constexpr std::size_t kRowsPerHold = 64;
  ~RecordMatcher() { pause(); }
  RecordMatcher(const RecordMatcher&) = delete;
  RecordMatcher& operator=(const RecordMatcher&) = delete;

 private:
  RecordMatcher(table::WorkArea& area, std::vector<int> fields, bool caseless);
  // A field's text as compared: the stored bytes (in capitals when caseless), a memo's text.
  std::string rowValue(const NewRecord& rec, int field) const;
  table::Status recordValue(int field, std::string* out) const;
  table::Status fieldsEqual(const NewRecord& rec, const std::vector<int>& fields, bool exact, bool* equal) const;
  std::string digestText(const std::vector<std::string>& values) const;

  table::WorkArea& area_;
  std::vector<int> fields_;
  bool caseless_;
  int order_ = 0;               // the index used (1-based), 0 for the digests
  std::vector<int> keyFields_;  // the index key's fields, in its order
  int keyWidth_ = 0;
  bool held_ = false;  // the read hold of the rows matched since the last pause()
  // The table held no records when the matcher was made (with the indexes, in the import's
  // transaction: no other station appends meanwhile), so no row can match one.
  bool empty_ = false;
  std::string key_, at_;  // the key sought, the key found (kept for their room)
  struct Entry {
    std::uint64_t digest;
    std::uint32_t recno;
  } __attribute__((packed));
  std::vector<Entry> digests_;
  std::vector<std::size_t> offset_;
};

}  // namespace kv::cli
