// The check of an import's rows before anything is written: the CSV's header against the table's
// fields, and every value of every row against its field (width, number and decimals, date,
// logical, code page 437 text, the input's character set) and against what is on file (a system
// number, a type code, a vendor). What passes becomes the table's record bytes; every problem is
// told by line and field as it is found, so that a file of any size is checked row by row in the
// memory of one row.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cli/csv_reader.h"
#include "platform/text_encoding.h"
#include "table/field.h"
#include "table/work_area.h"

namespace kv::cli {

// The codes of one code table, as lookups compare them (trimmed, in capitals: all codes compare
// without regard to letter case). Where the table has an index on its code, each code asked for is
// sought there, and the answers for codes asked before are remembered (up to a bound, so that a
// file naming a million codes keeps the memory of a few thousand); a row costs a seek for a code
// the file has not named yet, and nothing for one it has, whatever the table's size. The seeks of
// a run of rows share one read hold of the index (one lock and one header read for the run) when
// the import does not change that table; pause() ends the run. Otherwise every code of the table
// is read once into memory.
class CodesOnFile {
 public:
  CodesOnFile() = default;
  CodesOnFile(const CodesOnFile&) = delete;
  CodesOnFile& operator=(const CodesOnFile&) = delete;
  ~CodesOnFile() { pause(); }
  // Every code of field in the visible records of area, read now.
  table::Status readAll(table::WorkArea& area, const char* field);
  // Codes sought in the area's index of this 1-based order, whose key is UPPER(the code field).
  void seekIn(table::WorkArea& area, int order);
  // Whether key (a codeKey) is the code of a visible record. A failing seek answers false and is
  // kept for status().
  bool has(const std::string& key);
  // The first failure of a seek, or success.
  const table::Status& status() const { return failed_; }
  // Gives up the read hold of the seeks since the last pause.
  void pause();

 private:
  std::set<std::string> all_;
  table::WorkArea* area_ = nullptr;
  int order_ = 0;
  std::unordered_map<std::string, bool> seen_;
  std::string last_;  // the code asked for last, and its answer
  bool lastFound_ = false;
  bool held_ = false;  // the read hold of the seeks since the last pause()
  table::Status failed_;
};

struct OnFile {
  CodesOnFile systems, softwareTypes, hardwareTypes, vendors;
  // The first failure of a lookup, or success.
  table::Status status() const;
  // Ends the lookups' read holds: every run of rows (RecordMatcher::kRowsPerHold) and at the end
  // of each reading of the file.
  void pause();
};

// Codes an import with --add-codes adds to their tables, each once, as first written.
struct NewCodes {
  std::vector<std::string> softwareTypes, hardwareTypes, vendors;
  bool empty() const { return softwareTypes.empty() && hardwareTypes.empty() && vendors.empty(); }
};

// One record to append: its bytes in the table's layout (memo references blank) and the texts of
// its memo fields (field index, code page 437 text).
using NewRecord = table::WorkArea::StoredRecord;

// Which lookups a table's rows need: the codes on file to read before the rows are checked.
struct References {
  bool systems = false, softwareTypes = false, hardwareTypes = false, vendors = false;
};
References referencesOf(const std::string& table);

// Where problems go ("line 4, field dtpurch: ..."), in file order.
using ProblemSink = std::function<void(const std::string&)>;

class RowChecker {
 public:
  // Rows for table, whose fields are given in file order; text read through decoder. With
  // addCodes, type codes and vendors that are not on file go into codes() instead of problems.
  RowChecker(std::string table, const table::FieldList& fields, OnFile& onFile, bool addCodes,
             platform::TextDecoder& decoder);

  // The header row: every column names a field of the table, once. False when it does not.
  bool header(const CsvRow& header, const ProblemSink& problem);
  // The field index of each column of the header.
  const std::vector<int>& columns() const { return column_; }
  // One row as the record it becomes; false when anything in it is wrong (each problem told).
  bool row(const CsvRow& row, NewRecord* out, const ProblemSink& problem);
  // The codes --add-codes adds for the rows checked so far.
  const NewCodes& codes() const { return codes_; }

 private:
  struct Lookup {
    CodesOnFile* onFile;
    std::vector<std::string>* addTo;  // nullptr when a missing code cannot be added
    std::set<std::string>* added;
    const char* what;
  };

  std::string table_;
  const table::FieldList& fields_;
  OnFile& onFile_;
  bool addCodes_;
  platform::TextDecoder& decoder_;
  std::vector<int> column_;
  std::size_t headerWidth_ = 0;
  std::vector<std::pair<int, Lookup>> lookups_;
  NewCodes codes_;
  std::set<std::string> addedTypes_, addedHtypes_, addedVendors_;
  std::vector<std::size_t> offset_;  // of each field in the record
  std::string blank_;                // a blank record
  // The texts of one field on its way, kept for their room from row to row.
  std::string utf8_, text_, value_, why_, key_;
};

// A code as lookups compare it: without blanks at either end, in capitals.
std::string codeKey(std::string_view code);
// The same into *out, keeping its room.
void codeKeyInto(std::string_view code, std::string* out);

}  // namespace kv::cli
