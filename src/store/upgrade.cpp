// ZUPSTRUC: a table brought to a wanted structure, keeping the values of the fields that still
// fit. The work tables keep their roles: TEMP3 the empty table of the wanted structure, TEMP1 the
// description of the carried fields, TEMP2 the carried values of every record. The old table is
// never emptied: TEMP3 is filled beside it and then moved into place by the engine's journalled
// replacement, so a crash or a failed write at any moment leaves the old table or the new one.
#include <string>

#include "store/catalogue.h"
#include "store/data_path.h"
#include "store/file_access.h"
#include "store/file_creation.h"
#include "store/store_runtime.h"
#include "store/work_files.h"

namespace kv::store {

using table::FieldDef;
using table::FieldList;
using table::Status;

namespace {

// The new fields that carry the old values: same name, same type, and for N an integer width
// that does not shrink.
FieldList carriedFields(const FieldList& oldFields, const FieldList& newFields) {
  FieldList carried;
  for (const FieldDef& to : newFields) {
    int i = table::findField(oldFields, to.name);
    if (i < 0) continue;
    if (!table::carriesOver(oldFields[static_cast<std::size_t>(i)], to)) continue;
    carried.push_back(to);
  }
  return carried;
}

bool fieldsOf(std::string_view name, FieldList* out) {
  OwnerScope scope("ZUPFIELDS");
  if (!ZOFE(name)) return false;
  *out = currentArea()->fields();
  return true;
}

// Appends every visible record of source to the table named dest (opened exclusively here).
bool appendInto(std::string_view dest, std::string_view source) {
  OwnerScope scope("ZUPAPPEND");
  if (!ZOFE(dest)) return false;
  Status s = engine().appendFrom(*currentArea(), tablePath(source));
  return s ? true : reportFailure(s);
}

}  // namespace

void ZUPSTRUC(std::string_view tableName, std::string_view description) {
  WorkFileUse workFiles;
  const std::string table(tableName);
  const std::string& temp1 = workFile(1);
  const std::string& temp2 = workFile(2);
  const std::string& temp3 = workFile(3);
  showMessage("Updating file structure and record contents of file " + table);

  struct Cleanup {
    const std::string &table, &t1, &t2, &t3;
    ~Cleanup() {
      closeAllTables();
      eraseWorkTable(t1);
      eraseWorkTable(t2);
      eraseWorkTableUnlessPending(table, t3);
    }
  } cleanup{table, temp1, temp2, temp3};

  FieldList wanted;
  if (!readDescription(description, &wanted)) return;
  eraseWorkTable(temp3);
  if (!createTable(temp3, wanted)) return;
  closeAllTables();

  FieldList oldFields, newFields;
  if (!fieldsOf(table, &oldFields) || !fieldsOf(temp3, &newFields)) return;
  closeAllTables();

  const FieldList carried = carriedFields(oldFields, newFields);
  eraseWorkTable(temp1);
  if (!createTable(temp1, structureFields())) return;
  {
    OwnerScope scope("ZUPSTRUC");
    if (!ZOFE(temp1)) return;
    appendDescription(carried);
  }

  if (!carried.empty()) {
    FieldList carriedDesc;
    if (!readDescription(temp1, &carriedDesc)) return;
    eraseWorkTable(temp2);
    if (!createTable(temp2, carriedDesc)) return;
    if (!appendInto(temp2, table)) return;
    if (!appendInto(temp3, temp2)) return;
  }

  // The new table is complete beside the old one: move it into place.
  OwnerScope scope("ZUPSTRUC");
  if (!ZOFE(table)) return;
  if (Status s = engine().replaceTable(*currentArea(), tablePath(temp3)); !s) reportFailure(s);
}

}  // namespace kv::store
