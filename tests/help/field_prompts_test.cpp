// The message line of a field says what the field does, as its help text does: a free-text
// field offers no list.
#include <gtest/gtest.h>

#include "maint/form_steps.h"
#include "maint/hardware.h"
#include "store/file_access.h"
#include "support/data_fixture.h"

namespace kv::test {
namespace {

using values::Value;

TEST(FieldPrompts, TheManufacturerIsFreeTextAndItsPromptOffersNoList) {
  DataFixture f;
  f.add("hardwre", {{{"sys_no", Value(std::string("SYS1"))}, {"mfgr", Value(std::string("Makers"))}}});
  store::ZOF("hardwre", {"hardwre0"});
  ASSERT_TRUE(store::currentArea());
  ASSERT_TRUE(store::currentArea()->goTop());
  pickField(f, 11);  // the script ends while the manufacturer is edited
  EXPECT_FALSE(f.runScreen([] { maint::EHARDWRE(maint::EditMode::Change, ""); }));
  const std::string prompt = f.row(23);
  EXPECT_EQ(prompt.substr(0, prompt.find_last_not_of(' ') + 1), "  Enter the name of the Manufacture");
}

}  // namespace
}  // namespace kv::test
