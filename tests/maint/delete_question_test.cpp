// Esc at "O.K. to delete?" is ignored on every maintenance browse: the question waits for Yes or
// No, and No keeps the record, in single-user and in network mode.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "maint/hardware.h"
#include "maint/software.h"
#include "maint/system.h"
#include "maint/type_codes.h"
#include "maint/vendor.h"
#include "platform/keys.h"
#include "store/file_access.h"
#include "support/data_fixture.h"

namespace kv::test {
namespace {

using values::Value;

TEST(DeleteQuestion, EscIsIgnoredAndNoKeepsTheRecordOnEveryBrowse) {
  struct Case {
    const char* table;
    const char* field;
    std::function<void()> browse;
  } cases[] = {
      {"system", "sys_no", [] { maint::SYSTEM(); }},
      {"softwre", "prodname", [] { maint::SOFTWRE(); }},
      {"hardwre", "prodname", [] { maint::HARDWRE(); }},
      {"vendor", "vendor", maint::VENDOR},
      {"types", "mtype", maint::TYPES},
      {"htype", "htype", maint::HTYPE},
  };
  for (bool network : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.table) + (network ? " on a network" : " single-user"));
      DataFixture f;
      if (network) f.networkMode();
      f.add(c.table, {{{c.field, Value(std::string("ABC"))}}});
      // Esc twice at the question, then No; the last Esc leaves the browse.
      f.keys().press(key::Del).press(key::Esc).press(key::Esc).type("N").press(key::Esc);
      ASSERT_TRUE(f.runScreen(c.browse)) << f.row(23);
      EXPECT_TRUE(f.saw("O.K. to delete?"));
      store::closeAllTables();
      EXPECT_EQ(f.rows(c.table, {c.field}), std::vector<std::string>{"ABC"});
    }
  }
}

}  // namespace
}  // namespace kv::test
