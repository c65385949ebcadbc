/*
 * Compares a table's header count with the records its file really holds, and each index file's
 * remembered state with the table's current one. Two entry points fill a TableCheck: checkTable
 * opens the files by path, while WorkArea::check uses those a work area already has open. Both
 * read the table first and then pass each opened index through checkIndex. agrees() and problems()
 * work on the filled result alone and read no file.
 */
#include "table/table_check.h"

#include <memory>

#include "table/dbf_file.h"
#include "table/work_area.h"

namespace kv::table {

// Goes by livePastCount, not pastCount: three records past the count that are all marked deleted
// still agree. True exactly when problems() returns an empty list.
bool TableCheck::agrees() const {
  if (livePastCount > 0) return false;
  for (const IndexCheck& ix : indexes)
    if (ix.verdict != IndexCheck::Verdict::Agrees && ix.verdict != IndexCheck::Verdict::InFlight) return false;
  return true;
}

std::vector<std::string> TableCheck::problems() const {
  std::vector<std::string> out;
  if (livePastCount > 0)
    out.push_back("table " + path + " holds " + std::to_string(livePastCount) +
                  (livePastCount == 1 ? " record" : " records") + " past the record count in its header (" +
                  std::to_string(table.records) + "): Reorganize/Sort recovers " +
                  (livePastCount == 1 ? "it" : "them"));
  for (const IndexCheck& ix : indexes) {
    switch (ix.verdict) {
      case IndexCheck::Verdict::Agrees:
      case IndexCheck::Verdict::InFlight: break;
      case IndexCheck::Verdict::Interrupted:
        out.push_back("index " + ix.path + " was left in the middle of a change of table " + path +
                      ": it is rebuilt from the table");
        break;
      case IndexCheck::Verdict::Behind:
        // Equal counts can still be Behind, because the stamp is part of the state: 120 against
        // 120 reads "built for 120 records, table ... counts 120 but was changed since".
        out.push_back("index " + ix.path + " was built for " + std::to_string(ix.known.records) + " records, table " +
                      path + " counts " + std::to_string(table.records) +
                      (ix.known.records == table.records ? " but was changed since" : "") +
                      ": it is rebuilt from the table");
        break;
      case IndexCheck::Verdict::Unreadable: out.push_back(ix.detail + ": it is rebuilt from table " + path); break;
    }
  }
  return out;
}

IndexCheck::Verdict verdictOf(IndexFile::TableMatch match) {
  switch (match) {
    case IndexFile::TableMatch::Agrees: return IndexCheck::Verdict::Agrees;
    case IndexFile::TableMatch::InFlight: return IndexCheck::Verdict::InFlight;
    case IndexFile::TableMatch::Interrupted: return IndexCheck::Verdict::Interrupted;
    case IndexFile::TableMatch::Behind: return IndexCheck::Verdict::Behind;
  }
  // A value outside the enumerators counts as Behind, so it is reported rather than passed as
  // agreement.
  return IndexCheck::Verdict::Behind;
}

namespace {

// One index file against its table.
IndexCheck checkIndex(IndexFile& ix, DbfFile& dbf) {
  IndexCheck ic;
  ic.path = ix.path();
  IndexFile::TableMatch match = IndexFile::TableMatch::Agrees;
  // The callback reads count and stamp from the table when matchTable asks for them, not from the
  // state the caller stored earlier.
  Status s = ix.matchTable([&](TableState* t) { return dbf.state(&t->records, &t->stamp); }, &match);
  if (!s) {
    // A failed comparison becomes a finding, so the remaining indexes are still checked; known
    // keeps its defaults.
    ic.verdict = IndexCheck::Verdict::Unreadable;
    ic.detail = s.message();
  } else {
    ic.known = ix.tableState();
    ic.verdict = verdictOf(match);
  }
  return ic;
}

}  // namespace

Status checkTable(platform::FileSystem& fs, const std::string& dbfPath, const std::vector<std::string>& indexPaths,
                  TableCheck* out) {
  *out = TableCheck{};
  // Set before the first step that can fail, so after an early return the result still names its
  // table.
  out->path = dbfPath;
  std::unique_ptr<DbfFile> dbf;
  if (Status s = DbfFile::open(fs, dbfPath, true, &dbf); !s) return s;
  dbf->setShared(true);  // read the count from the file, whoever else has it open
  if (Status s = dbf->state(&out->table.records, &out->table.stamp); !s) return s;
  if (Status s = dbf->recordsPastCount(&out->pastCount, &out->livePastCount); !s) return s;
  for (const std::string& path : indexPaths) {
    std::unique_ptr<IndexFile> ix;
    Status s = IndexFile::open(fs, path, &ix);
    if (!s) {
      IndexCheck ic;
      ic.path = path;
      ic.verdict = IndexCheck::Verdict::Unreadable;
      ic.detail = s.message();
      out->indexes.push_back(std::move(ic));
    } else {
      out->indexes.push_back(checkIndex(*ix, *dbf));
    }
  }
  return Status::success();
}

Status WorkArea::check(TableCheck* out) {
  *out = TableCheck{};
  out->path = dbfPath();
  if (Status s = tableState(&out->table); !s) return s;
  if (Status s = dbf_->recordsPastCount(&out->pastCount, &out->livePastCount); !s) return s;
  // Covers only the indexes open in this area, in their order there.
  for (auto& open : indexes_) out->indexes.push_back(checkIndex(*open.file, *dbf_));
  return Status::success();
}

}  // namespace kv::table
