#include <gtest/gtest.h>

#include "maint/messages.h"
#include "support/data_fixture.h"
#include "support/headless_runtime.h"

namespace kv::test {
namespace {

using maint::errorMessageText;
namespace message = maint::message;

TEST(MessagesTest, TextsAreFilledInWithoutBlanksAroundNumbers) {
  struct Case {
    int n;
    std::string text;
    std::optional<double> a, b;
    std::string expected;
  } cases[] = {
      {message::AlreadyOnFileNotice, "IBM", {}, {}, "Please be aware that IBM is already on file"},
      {message::AlreadyOnFile, "IBM", {}, {}, "IBM is already on file. Please Re-enter"},
      {message::DeleteRecordsFirst,
       "Software",
       {},
       {},
       "You have records in the Software that need to be deleted first"},
      {message::MustEnter, "Vendor Name", {}, {}, "Must enter something for Vendor Name"},
      {message::AtLeast, "Count", 5, {}, "Count must be at least 5"},
      {message::Between, "Width", 1, 255, "Width must be at least 1 and cannot exceed 255"},
      {message::MustEqual, "Cost", 2.5, {}, "Cost must equal 2.5"},
      // Written out in full: no exponent, no digits rounded away.
      {message::AtMost, "Cost", 1234567.5, {}, "Cost cannot exceed 1234567.5"},
      {message::AtMost, "Total", 1e15, {}, "Total cannot exceed 1000000000000000"},
      {message::AtLeast, "Rate", 0.00001, {}, "Rate must be at least 0.00001"},
      {message::AtLeast, "Level", -3, {}, "Level must be at least -3"},
      {message::NoInnerSpaces, "Code", {}, {}, "Code cannot have spaces between characters"},
      {99, "x", {}, {}, ""},
      {0, "x", {}, {}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(errorMessageText(c.n, c.text, c.a, c.b), c.expected) << c.n;
}

TEST(MessagesTest, ShowsTheBoxKeepsTheKeyAndReturnsFalse) {
  HeadlessRuntime h;
  h.terminal.type("x");
  EXPECT_FALSE(maint::ZERRMESS(maint::message::AlreadyOnFile, "IBM"));
  // The key that ends the box stays in the queue for the caller, so it can still be read here.
  EXPECT_EQ(h.screen.console.readKey(0), std::optional<int>('x'));
  EXPECT_FALSE(maint::ZERRMESS(99));
  EXPECT_FALSE(h.sound.played.empty());
}

TEST(DataFixtureTest, RecordsAddedByAnotherStationAreFoundThroughTheIndex) {
  DataFixture f;
  f.add("types", {{{"mtype", values::Value(std::string("WP"))}, {"tdesc", values::Value(std::string("Words"))}},
                  {{"mtype", values::Value(std::string("DOS"))}}});
  // Rows come back in the order they were added, and a field that was not given reads as empty:
  // "DOS|".
  EXPECT_EQ(f.rows("types", {"mtype", "tdesc"}), (std::vector<std::string>{"WP|Words", "DOS|"}));
}

}  // namespace
}  // namespace kv::test
