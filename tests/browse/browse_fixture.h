// Browse tests: a whole inventory folder on a headless screen with the start-up colours, helpers
// to fill the tables, to run a browse with the tables it needs open and to look at the browse
// in the middle of a key wait (a hot key whose action takes a snapshot).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "browse/browse.h"
#include "browse/browse_runtime.h"
#include "platform/keys.h"
#include "screen/colours.h"
#include "screen/draw.h"
#include "screen/key_wait.h"
#include "screen/runtime.h"
#include "screen/settings.h"
#include "store/file_access.h"
#include "support/data_fixture.h"

namespace kv::browse::test {

using values::Value;

// The key that takes a snapshot: bound as a hot key, so it can be typed at any wait.
constexpr int kSnapKey = key::F9;

struct Snapshot {
  platform::ScreenBuffer screen;
  BrowseState state;
  std::string helpContext;
  std::string record;  // the current record's first field, "<eof>" at end of file
  bool taken = false;

  std::string row(int r) const { return screen.rowText(r); }
  std::uint8_t attr(int r, int c) const { return screen.attrAt(r, c); }
  std::uint8_t ch(int r, int c) const { return screen.at(r, c).ch; }
};

// What a browse call left: its code, the record it stands on and the last key.
struct Outcome {
  bool returned = false;
  int code = -1;
  std::string record;
  int lastKey = 0;
};

class BrowseTest : public ::testing::Test {
 protected:
  BrowseTest() {
    screen::ZCOLORS(screen::kDefaultColourCode);
    screen::SETKEY(kSnapKey, [this](const std::string&, int, const std::string&) { takeSnapshot(); });
  }

  kv::test::DataFixture f;
  std::vector<Snapshot> snaps;
  std::string recordField = "sys_no";

  platform::HeadlessTerminal& keys() { return f.keys(); }
  int attrSlot(int slot) const { return f.sh.screen.settings.number(slot); }

  static std::string current(const std::string& field) {
    table::WorkArea* a = store::currentArea();
    if (!a) return "<none>";
    if (a->eof()) return "<eof>";
    return screen::trimRight(a->value(field).text());
  }

  void takeSnapshot() {
    Snapshot s;
    s.screen = screen::buffer();
    s.state = br().state;
    s.helpContext = screen::ZWINSTATIC(screen::slot::HelpContext).text();
    s.record = current(recordField);
    s.taken = true;
    snaps.push_back(std::move(s));
  }
  const Snapshot& snap(std::size_t i = 0) {
    static const Snapshot none;
    return i < snaps.size() ? snaps[i] : none;
  }

  // n systems SYS01 .. SYSnn, serial numbers SER01 ..., names counting down.
  void systems(int n) {
    std::vector<kv::test::FieldValues> records;
    for (int i = 1; i <= n; ++i) {
      const std::string two = (i < 10 ? "0" : "") + std::to_string(i);
      const std::string no = "SYS" + two, ser = "SER" + two, name = "Name " + std::to_string(100 - i);
      records.push_back({{"sys_no", Value(no)},
                         {"sys_ser", Value(ser)},
                         {"name", Value(name)},
                         {"desc", Value(std::string("Desk ") + no)}});
    }
    f.add("system", records);
  }

  // Software records: system number and product name of each.
  void software(const std::vector<std::pair<std::string, std::string>>& records) {
    std::vector<kv::test::FieldValues> rows;
    for (const auto& [sys, prod] : records) rows.push_back({{"sys_no", Value(sys)}, {"prodname", Value(prod)}});
    f.add("softwre", rows);
  }

  void types(const std::vector<std::string>& codes) {
    std::vector<kv::test::FieldValues> rows;
    for (const std::string& c : codes) rows.push_back({{"mtype", Value(c)}, {"tdesc", Value("Type " + c)}});
    f.add("types", rows);
  }

  // Opens the table under an owner, optionally seeks, runs the call and notes what it left.
  Outcome run(const std::string& table, const std::vector<std::string>& indexes, const std::string& field,
              const std::function<int()>& call, const std::string& seek = "") {
    Outcome out;
    recordField = field;
    out.returned = f.runScreen([&] {
      store::OwnerScope owner("BTEST");
      store::ZOF(table, indexes);
      ASSERT_TRUE(store::area(table)) << table;
      if (!seek.empty()) (void)store::currentArea()->seek(seek);
      out.code = call();
      out.record = current(field);
      out.lastKey = screen::console().lastKey();
    });
    return out;
  }
};

}  // namespace kv::browse::test
