// Reorganize/Sort and the report generator's list sort.
//
// A table is never emptied in place: its visible records are copied into the work table TEMP
// (one pass, with the progress display), TEMP is synced and moved over the table by the
// engine's journalled replacement, and then the index files are rebuilt, all by one pass over
// the new table. A crash at any moment leaves the old table or the new one complete; an index file
// cut off in its rebuild is rebuilt on its next open.
#include <string>

#include "screen/draw.h"
#include "store/catalogue.h"
#include "store/data_path.h"
#include "store/file_access.h"
#include "store/file_creation.h"
#include "store/reorganise.h"
#include "store/store_runtime.h"
#include "store/work_files.h"

namespace kv::store {

using table::Status;
using table::WorkArea;

namespace {

// Builds every index file afresh, all by one pass over the table, then opens them all. Built
// whatever state the old files are in; each new file replaces its old one and keeps its owner,
// group and mode. The progress displays name each file in turn, as building them one by one would.
bool rebuildIndexes(WorkArea& a, const std::vector<IndexDef>& defs, bool withProgress) {
  if (defs.empty()) return true;
  std::vector<table::IndexSpec> all;
  std::vector<std::string> captions;
  for (const IndexDef& d : defs) {
    all.push_back({d.file, d.expression, true});
    captions.push_back("Creating index file " + d.file);
  }
  Status s = a.setIndexes(all, withProgress ? progressInTurn(std::move(captions)) : table::Progress{});
  return s ? true : reportFailure(s);
}

void reorganise(const ReorganisedTable& t) {
  OwnerScope scope("FSORT");
  if (!ZOFE(t.name)) return;
  WorkArea* a = currentArea();
  const std::string temp = workFile(0);
  eraseWorkTable(temp);
  Status s = engine().copyTo(*a, tablePath(temp), progressBar("Copying file " + a->alias()));
  if (s) s = engine().replaceTable(*a, tablePath(temp));
  if (!s) {
    reportFailure(s);
    eraseWorkTableUnlessPending(t.name, temp);
    return;
  }
  rebuildIndexes(*a, t.indexes, true);
}

}  // namespace

int FSORT() {
  WorkFileUse workFiles;
  showMessage("Sorting Files. Please wait...");
  for (const ReorganisedTable& t : reorganisedTables()) {
    reorganise(t);
    closeAllTables();
  }
  // TEMP moved into place with the last table; an empty one stays for the end-of-run clean-up,
  // which looks for it.
  createTable(workFile(0), structureFields());
  ZFSORT();
  screen::say(23, 0, std::string(80, ' '));
  screen::console().show();
  return 1;
}

void ZFSORT() {
  for (const ListSortRow& row : listSortRows()) ZFSORT1(row.table, row.index, row.expression, row.title);
}

bool reindexTable(std::string_view name) {
  const TableDef* t = findTable(name);
  if (!t) return reportFailure(Status::notFound("there is no table " + std::string(name)));
  OwnerScope scope("ZREINDEX");
  if (!ZOFE(t->name)) return false;
  WorkArea* a = currentArea();
  return a && rebuildIndexes(*a, t->indexes, false);
}

void ZFSORT1(std::string_view tableName, std::string_view index, std::string_view expression, std::string_view title) {
  showMessage("Sorting " + std::string(title));
  if (!dataFileExists(std::string(tableName) + ".dbf")) return;
  OwnerScope scope("ZFSORT1");
  if (!ZOFE(tableName)) return;
  WorkArea* a = currentArea();
  if (Status s = engine().pack(*a); !s) return (void)reportFailure(s);
  rebuildIndexes(*a, {{std::string(index), std::string(expression)}}, false);
}

}  // namespace kv::store
