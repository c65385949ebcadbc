/*
 * Appends to several tables under one transaction the caller began, then commits it.
 */
#include "cli/table_append.h"

namespace kv::cli {

using table::Status;

Status appendAllOrNothing(table::Engine& engine, const std::vector<TableAppend>& tables, bool* appended) {
  *appended = false;
  std::vector<table::WorkArea*> areas;
  for (const TableAppend& t : tables) areas.push_back(t.area);
  for (const TableAppend& t : tables) {
    // The first failure rolls back all areas, including those already appended to.
    if (Status s = t.area->appendStoredMany(t.records); !s) {
      (void)engine.rollback(areas);
      return s;
    }
  }
  return engine.commit(areas, appended);
}

}  // namespace kv::cli
