#include "reports/report_tables.h"

#include "screen/message_box.h"
#include "store/data_path.h"
#include "store/store_runtime.h"
#include "store/work_files.h"

namespace kv::reports {

ReportTables::ReportTables(std::string procedure) : scope_(std::move(procedure)) {}

ReportTables::~ReportTables() {
  // An index file may only go once no work area has it open.
  store::ZCSFILES();
  for (const std::string& file : temporary_) (void)store::engine().fileSystem().remove(store::dataFile(file));
}

table::WorkArea* ReportTables::open(std::string_view table) {
  (void)store::ZOF(table);
  table::WorkArea* a = store::area(table::Engine::aliasOf(table));
  return a && store::st().lastError.empty() ? a : nullptr;
}

table::WorkArea* ReportTables::openOrdered(std::string_view table, std::string_view key, int n) {
  table::WorkArea* a = open(table);
  if (!a) return nullptr;
  const std::string name = store::workFile(n);
  temporary_.push_back(name + ".kvx");
  // An index file of that name with the same key would be taken as it is; one left behind by a
  // run that was cut off no longer matches the table, so it is always built afresh.
  (void)store::engine().fileSystem().remove(store::dataFile(temporary_.back()));
  // No progress bar: the screen stays as it was while a report runs.
  table::Status s = a->setIndexes({{name, std::string(key)}});
  if (s) s = a->goTop();
  if (!s) {
    screen::ZDIALOGBOX("The table " + std::string(table) + " cannot be put in order: " + s.message());
    return nullptr;
  }
  return a;
}

}  // namespace kv::reports
