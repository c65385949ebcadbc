// A wait for another station in the middle of a routed report: its message goes to the screen
// and output goes back to the printer afterwards, the report's job untouched.
#include <gtest/gtest.h>

#include "print/output_state.h"
#include "print/output_text.h"
#include "print/spooling.h"
#include "screen/runtime.h"
#include "screen/settings.h"
#include "store/catalogue.h"
#include "store/file_access.h"
#include "store/file_creation.h"
#include "store/store_runtime.h"
#include "store_fixture.h"

namespace kv::test {
namespace {

using namespace kv::store;

TEST(PrintingWait, MessageOnTheScreenThenBackToThePrinter) {
  StoreFixture f;
  ASSERT_TRUE(createTable("system", findTable("system")->fields));
  appendRecords("system", "sys_no", {values::Value("A")});
  f.networkMode();
  test::OtherStation other;
  ASSERT_TRUE(other.open("system")->lockRecord());
  OwnerScope scope("REPORT");
  ZOF("system");

  ASSERT_TRUE(print::ZREPORTS(0));
  const std::string lineBefore = f.row(23);
  print::ZPUTOUT(0, 0, "before");
  print::Device during = print::Device::Printer;
  std::string lineDuring;
  st().onPause = [&](std::string_view) {
    during = print::outputDevice();
    lineDuring = f.row(23);
  };
  EXPECT_FALSE(ZRL(1));
  st().onPause = nullptr;
  EXPECT_EQ(during, print::Device::Screen);
  EXPECT_NE(lineDuring.find("Waiting to lock record in file. Please wait..."), std::string::npos);
  EXPECT_EQ(f.row(23), lineBefore);
  EXPECT_EQ(print::outputDevice(), print::Device::Printer);
  EXPECT_TRUE(screen::rt().settings.flag(screen::slot::Printing));
  print::ZPUTOUT(0, 7, "after");
  print::ZREPORTS();
  EXPECT_EQ(f.sh.printer.lastPrinted(), "before after");
}

}  // namespace
}  // namespace kv::test
