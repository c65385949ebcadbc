// A data store on a headless screen in a fresh temporary folder, without a shell: the screen
// runtime with its manual clock, the store runtime, and helpers to read tables back.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "screen/runtime.h"
#include "screen/settings.h"
#include "store/data_path.h"
#include "store/store_runtime.h"
#include "support/data_fixture.h"
#include "support/shell_fixture.h"
#include "table/engine.h"
#include "values/value.h"

namespace kv::test {

struct StoreFixture {
  // Network mode: tables opened shared, records locked.
  void networkMode() { useNetworkMode(sh); }

  bool exists(const std::string& name) const { return std::filesystem::exists(sh.folder.path() / name); }
  std::string row(int r) const { return sh.row(r); }
  // Whether the screen ever showed the text.
  bool saw(std::string_view text) const { return sh.terminal.saw(text); }

  // The visible records of a table, each as the shown values of the named fields joined by '|'
  // (dates as day numbers).
  std::vector<std::string> rows(const std::string& table, const std::vector<std::string>& fields);
  std::uint32_t visibleCount(const std::string& table);

  StationFixture sh;  // a temporary folder, a headless screen with a manual clock, the store
};

// Appends one record per value, each giving that value to field, through another station.
void appendRecords(const std::string& table, const std::string& field, const std::vector<values::Value>& values);

}  // namespace kv::test
