#include <gtest/gtest.h>

#include "maint/messages.h"
#include "support/data_fixture.h"
#include "support/headless_runtime.h"

namespace kv::test {
namespace {

using maint::errorMessageText;

TEST(MessagesTest, TextsAreFilledInWithoutBlanksAroundNumbers) {
  struct Case {
    int n;
    std::string text;
    std::optional<double> a, b;
    std::string expected;
  } cases[] = {
      {1, "IBM", {}, {}, "Please be aware that IBM is already on file"},
      {3, "IBM", {}, {}, "IBM is already on file. Please Re-enter"},
      {6, "Software", {}, {}, "You have records in the Software that need to be deleted first"},
      {8, "Vendor Name", {}, {}, "Must enter something for Vendor Name"},
      {10, "Count", 5, {}, "Count must be at least 5"},
      {12, "Width", 1, 255, "Width must be at least 1 and cannot exceed 255"},
      {14, "Cost", 2.5, {}, "Cost must equal 2.5"},
      // Written out in full: no exponent, no digits rounded away.
      {11, "Cost", 1234567.5, {}, "Cost cannot exceed 1234567.5"},
      {11, "Total", 1e15, {}, "Total cannot exceed 1000000000000000"},
      {10, "Rate", 0.00001, {}, "Rate must be at least 0.00001"},
      {10, "Level", -3, {}, "Level must be at least -3"},
      {15, "Code", {}, {}, "Code cannot have spaces between characters"},
      {99, "x", {}, {}, ""},
      {0, "x", {}, {}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(errorMessageText(c.n, c.text, c.a, c.b), c.expected) << c.n;
}

TEST(MessagesTest, ShowsTheBoxKeepsTheKeyAndReturnsFalse) {
  HeadlessRuntime h;
  h.terminal.type("x");
  EXPECT_FALSE(maint::ZERRMESS(3, "IBM"));
  EXPECT_EQ(h.screen.console.readKey(0), std::optional<int>('x'));
  EXPECT_FALSE(maint::ZERRMESS(99));
  EXPECT_FALSE(h.sound.played.empty());
}

TEST(DataFixtureTest, RecordsAddedByAnotherStationAreFoundThroughTheIndex) {
  DataFixture f;
  f.add("types", {{{"mtype", values::Value(std::string("WP"))}, {"tdesc", values::Value(std::string("Words"))}},
                  {{"mtype", values::Value(std::string("DOS"))}}});
  EXPECT_EQ(f.rows("types", {"mtype", "tdesc"}), (std::vector<std::string>{"WP|Words", "DOS|"}));
}

}  // namespace
}  // namespace kv::test
