// Every edit screen refuses a change of a record that another station holds locked or deleted
// since the browse showed it: the alert, no form, nothing written, and no lock of ours left.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "maint/hardware.h"
#include "maint/software.h"
#include "maint/system.h"
#include "maint/type_codes.h"
#include "maint/vendor.h"
#include "store/file_access.h"
#include "support/data_fixture.h"
#include "table/engine.h"
#include "table/field.h"

namespace kv::test {
namespace {

using maint::EditMode;
using values::Value;

TEST(RecordLock, ARecordLockedOrDeletedByAnotherStationIsNotEdited) {
  struct Case {
    const char* table;
    const char* index;
    const char* field;  // its key field, holding "ABC"
    const char* form;   // the form's title, never shown
    std::function<bool()> edit;
  } cases[] = {
      {"system", "system01", "sys_no", "System Information", [] { return maint::ESYSTEM(EditMode::Change); }},
      {"softwre", "softwre0", "sys_no", "Software Information", [] { return maint::ESOFTWRE(EditMode::Change, ""); }},
      {"hardwre", "hardwre0", "sys_no", "Hardware Information", [] { return maint::EHARDWRE(EditMode::Change, ""); }},
      {"vendor", "vendor01", "vendor", "Vendor Table Maintenance", [] { return maint::EVENDOR(EditMode::Change); }},
      {"types", "types01", "mtype", "Software Type Code Table Maintenance",
       [] { return maint::ETYPES(EditMode::Change); }},
      {"htype", "htype01", "htype", "Hardware Type Code Table Maintenance",
       [] { return maint::EHTYPE(EditMode::Change); }},
  };
  for (const Case& c : cases) {
    for (bool deleteIt : {false, true}) {
      SCOPED_TRACE(c.table + std::string(deleteIt ? " deleted" : " locked"));
      DataFixture f;
      f.networkMode();
      f.add(c.table, {{{c.field, Value(std::string("ABC"))}}});
      // The browse stands on the record.
      store::ZOF(c.table, {c.index});
      table::WorkArea* ours = store::area(c.table);
      ASSERT_TRUE(ours && ours->seek("ABC") && ours->found());
      OtherStation other(f);
      table::WorkArea* theirs = other.openAt(c.table, 1);
      ASSERT_TRUE(theirs && theirs->lockRecord());
      if (deleteIt) {
        ASSERT_TRUE(theirs->markDeleted() && theirs->unlockRecord());
      }
      f.keys().type("x");  // would change the record if the form opened
      bool ran = true;
      ASSERT_TRUE(f.runScreen([&] { ran = c.edit(); }));
      EXPECT_FALSE(ran);
      EXPECT_TRUE(f.saw(deleteIt ? "Already deleted by another workstation"
                                 : "This record is locked by another workstation. Please try again later"));
      EXPECT_FALSE(f.saw(c.form)) << "no form is shown";
      EXPECT_EQ(store::ZPROCDEPTH(), 0);
      if (deleteIt) {
        EXPECT_TRUE(theirs->lockRecord()) << "the lock is given up";
      }
    }
  }
}

}  // namespace
}  // namespace kv::test
