// The pure pieces of the generator: the number test, the comparison rule of texts, what the
// limits form stores, the print level a report's width picks and where it wraps, and report
// identities that stay unique within one second.
#include <gtest/gtest.h>

#include <set>

#include "freeform/definition.h"
#include "freeform/layout.h"
#include "freeform/limits.h"
#include "platform/headless.h"
#include "values/date_format.h"

namespace kv::test {
namespace {

using namespace kv::freeform;
using values::Value;

ColumnSpec typed(const char* type, int width = 10) {
  ColumnSpec c;
  c.type = type;
  c.width = width;
  c.title = "T";
  c.mask = type == std::string("N") ? "#####.##" : "";
  return c;
}

TEST(Limits, NumberTestAndTextComparison) {
  const std::pair<const char*, bool> notNumbers[] = {{"1 000", false}, {"-12.5", false}, {"   ", false},
                                                     {"1a", true},     {"1.2.3", true},  {"--1", true}};
  for (const auto& [text, expected] : notNumbers) EXPECT_EQ(APINONO(text), expected) << text;

  struct Case {
    const char *value, *limit;
    int expected;
  };
  const Case cases[] = {
      {"WORDPAD", "WORD", 0},  // a value that begins with the limit counts as equal: inside an upper limit
      {"WO", "WOR", -1},       // a shorter beginning is below a lower limit
      {"WOR", "WOR", 0},      {"WRITER", "WORD", 1}, {"AB", "B", -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(compareWithLimit(std::string(c.value), std::string(c.limit)), c.expected) << c.value << " " << c.limit;
  EXPECT_EQ(compareWithLimit(1000.0, 999.5), 1);
}

TEST(Limits, WhatTheFormStores) {
  const values::DateSettings dates{"mm/dd/yy", 2026};
  struct Case {
    const char* type;
    Value lower, upper;
    std::string storedLower, storedUpper;
  };
  const Case cases[] = {
      {"N", Value("1 000     "), Value("          "), "1000", ""},  // blanks inside a number go
      {"N", Value("500"), Value("20"), "500", ""},                  // an upper limit below the lower one is emptied
      {"C", Value("SMITH     "), Value("JONES     "), "SMITH", ""},
      {"C", Value("A B       "), Value("          "), "A B", ""},  // blanks inside a text stay
      {"L", Value(false), Value(false), ".F.", ""},                // both false selects the false ones
      {"L", Value(true), Value(false), "", ""},                    // limits that differ select nothing
      {"D", Value(*values::Date::fromYmd(2025, 1, 31)), Value(values::Date{}), "01/31/25", ""},
      {"C", Value("          "), Value("          "), "", ""},
  };
  for (const Case& c : cases) {
    const StoredLimits s = limitsToStore(typed(c.type), c.lower, c.upper, dates);
    EXPECT_EQ(s.lower, c.storedLower) << c.type << " " << c.storedLower;
    EXPECT_EQ(s.upper, c.storedUpper) << c.type << " " << c.storedLower;
  }
  EXPECT_FALSE(limitsInOrder(typed("N"), Value("500"), Value("20")));
  EXPECT_TRUE(limitsInOrder(typed("N"), Value("20"), Value("500")));  // by value, not as text
  EXPECT_FALSE(limitsInOrder(typed("C"), Value("SMITH"), Value("JONES")));
  EXPECT_TRUE(limitsInOrder(typed("C"), Value("SMITH"), Value("     ")));
}

TEST(Layout, TheWidthPicksTheLevelAndWrapsOnceBeyondTheWidest) {
  struct Case {
    std::vector<int> widths;  // phrasel of each column; each adds one separating blank
    int level;
    bool wrapped;
    std::size_t wrapAt;
  };
  const Case cases[] = {
      {{79}, 1, false, 0},  // 80 characters with the blank: level 1 of an 80-column printer
      {{80}, 2, false, 0},  // one more picks level 2
      {{40, 38}, 1, false, 0},
      {{100, 30}, 2, false, 0},          // 132
      {{100, 31}, 3, false, 0},          // 133
      {{100, 58, 10}, 3, true, 2},       // past 160 at the third column: it begins the second line
      {{100, 58, 10, 200}, 3, true, 2},  // and only once
  };
  for (const Case& c : cases) {
    std::vector<ColumnSpec> columns;
    for (int w : c.widths) columns.push_back(typed("C", w));
    const Layout l = buildLayout(columns, {80, 132, 160}, TotalsMode::Detail);
    EXPECT_EQ(l.level, c.level) << c.widths.size() << " " << c.widths[0];
    EXPECT_EQ(l.wrapped, c.wrapped);
    if (c.wrapped) {
      EXPECT_EQ(l.wrapAt, c.wrapAt);
      EXPECT_EQ(l.titles.size(), 2u);
      EXPECT_EQ(l.titles[1].substr(0, 2), "  ");
    }
  }
  // Mode 3 shows the total columns only.
  ColumnSpec total = typed("N", 15);
  total.total = true;
  const Layout l = buildLayout({typed("C", 70), total}, {80, 132, 160}, TotalsMode::TotalsOnly);
  EXPECT_EQ(l.shown, (std::vector<std::size_t>{1}));
  EXPECT_EQ(l.level, 1);
  // Any number of total columns gets a slot each.
  std::vector<ColumnSpec> many(60, total);
  EXPECT_EQ(buildLayout(many, {80, 132, 160}, TotalsMode::Detail).slots.size(), 60u);
}

TEST(Layout, ATotalWiderThanItsSlotKeepsItsRightEdgeAndMovesOnlyWhenItMust) {
  ColumnSpec total = typed("N", 10);  // "#####.##": eight of the ten columns
  total.total = true;
  const Layout l = buildLayout({typed("C", 4), total, total}, {80, 132, 160}, TotalsMode::Detail);
  ASSERT_EQ(l.slots.size(), 2u);
  struct Case {
    std::vector<std::string> texts;
    std::string line;
  };
  const Case cases[] = {
      {{"    1.00", "    2.00"}, "            1.00       2.00"},
      // Wider totals end under their columns, in the blanks to their left.
      {{"123456.00", "1234567.00"}, "       123456.00 1234567.00"},
      // Wider still: the second would touch the first, so it moves right by what it lacks.
      {{"123456.00", "12345678901.00"}, "       123456.00 12345678901.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(fillSlots(l.totals[0], 0, l.slots, c.texts), c.line) << c.texts[1];
}

TEST(Identity, ReportsMadeInTheSameSecondGetTheirOwn) {
  platform::ManualClock clock;
  std::set<std::string> taken;
  for (int i = 0; i < 3; ++i)
    taken.insert(newIdentity(clock, [&](const std::string& id) { return taken.count(id) > 0; }));
  ASSERT_EQ(taken.size(), 3u);
  for (const std::string& id : taken) {
    EXPECT_EQ(id.size(), 16u);
    EXPECT_EQ(id[10], ':');
    EXPECT_EQ(id[13], ':');
  }
}

TEST(Identity, AnIdentityInUseMovesOnBySecondsAndPastMidnight) {
  const std::set<std::string> taken = {"2026031410:00:00", "2026031423:59:59", "2026031500:00:00"};
  struct Case {
    int hour, minute, second;
    const char* want;
  };
  for (const Case c :
       {Case{10, 0, 0, "2026031410:00:01"}, Case{10, 0, 2, "2026031410:00:02"}, Case{23, 59, 59, "2026031500:00:01"}}) {
    platform::ManualClock clock(2026, 3, 14, c.hour, c.minute, c.second);
    EXPECT_EQ(newIdentity(clock, [&](const std::string& id) { return taken.count(id) > 0; }), c.want);
  }
}

}  // namespace
}  // namespace kv::test
