// Whether a table's header, its file and its index files agree. The open of a work area acts on
// the same findings (it rebuilds an index left behind, appends refuse over records past the
// count); the file check reports them. Nothing here changes a file.
//
// What can disagree:
//  - records past the count: the file holds complete records after the last one its header
//    counts (dbf_file.h). Live ones (not marked deleted) are records the header lost; appends
//    refuse until Reorganize/Sort recovers them.
//  - an index file and its table (index_file.cpp, "table state"): its mark was left by a writer
//    that died, or it remembers another table state than the table's (records appended by
//    another program, a changed header count, another table put in its place), or it cannot be
//    opened at all (missing, damaged, of an older version). Each is rebuilt from the table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file.h"
#include "table/index_file.h"
#include "table/status.h"

namespace kv::table {

struct IndexCheck {
  enum class Verdict {
    Agrees,       // the mark is clear and the remembered state is the table's
    InFlight,     // a live station is changing the table (the state may lag): nothing to say
    Interrupted,  // a change of the table was cut off: rebuilt on the next open
    Behind,       // remembers another table state: rebuilt on the next open
    Unreadable,   // missing, damaged or of an older version: rebuilt on the next open
  };
  std::string path;
  Verdict verdict = Verdict::Agrees;
  TableState known;    // what the index remembers (not for Unreadable)
  std::string detail;  // why it is Unreadable (the open's message)
};

struct TableCheck {
  std::string path;                 // the table file
  TableState table;                 // its header count and stamp now
  std::uint32_t pastCount = 0;      // complete records past the header's count
  std::uint32_t livePastCount = 0;  // of them not marked deleted: Reorganize/Sort recovers them
  std::vector<IndexCheck> indexes;

  bool agrees() const;
  // One sentence per disagreement, each naming its file; empty when everything agrees.
  std::vector<std::string> problems() const;
};

// The verdict of IndexFile::matchTable as a finding.
[[nodiscard]] IndexCheck::Verdict verdictOf(IndexFile::TableMatch match);

// Checks the table file at dbfPath and the index files at indexPaths without changing them. A
// table that cannot be opened gives its Status (NotFound, Corrupt, IoError naming the file); an
// index that cannot be opened is a finding (Unreadable), not a failure.
Status checkTable(platform::FileSystem& fs, const std::string& dbfPath, const std::vector<std::string>& indexPaths,
                  TableCheck* out);

}  // namespace kv::table
