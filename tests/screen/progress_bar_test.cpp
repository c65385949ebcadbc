/*
 * Checks the record-count progress bar by calling ZDISPGRAPH with a title, the current record and
 * the total, then reading the headless screen and the runtime's dialog state. For a large enough
 * table the first call opens a window, later calls lengthen a row of cells, and the last record
 * closes it and restores what was underneath.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "dialog_fixture.h"
#include "screen/progress_bar.h"
#include "screen/runtime.h"

namespace kv::screen {
namespace {

using values::Value;

int barCells(const test::DialogRuntime& h) {
  const std::string row = h.row(14);
  return static_cast<int>(std::count(row.begin(), row.end(), '\xB1'));
}

TEST(ProgressBar, SmallTablesGetNoBar) {
  test::DialogRuntime h;
  const std::string before = h.row(10);
  for (long r = 1; r <= 9; ++r) EXPECT_EQ(ZDISPGRAPH("Reindexing", r, 9), "");
  EXPECT_EQ(h.screen.windows.count(), 0);
  EXPECT_EQ(h.row(10), before);
}

TEST(ProgressBar, GrowsEveryTwoRecordsOfAHundredAndFourAndClosesAtTheLast) {
  test::DialogRuntime h;
  const std::string before = h.row(14);
  // The ruler covers 53 cells, so 104 records leave 104 / 52 = 2 records for each cell after the
  // first: record 1 shows two cells and the next is due at record 3.
  ZDISPGRAPH("Reindexing", 1, 104);
  EXPECT_EQ(ZWINSTATIC(slot::Exploding), Value(false));
  EXPECT_EQ(h.row(11).substr(13, 50), centred("Reindexing", 50));
  EXPECT_EQ(h.row(13).substr(12, 53), "0....10...20...30...40...50...60...70...80...90...100");
  EXPECT_EQ(h.ch(10, 10), '\xD5');  // style 3 frame
  EXPECT_EQ(h.row(14).substr(12, 2), "\xB1\xB1");
  EXPECT_EQ(barCells(h), 2);
  EXPECT_DOUBLE_EQ(h.screen.dialog.progressNext, 3);

  struct Step {
    long recno;
    int cells;
    double next;
  };
  const Step steps[] = {{2, 2, 3}, {3, 3, 5}, {4, 3, 5}, {5, 4, 7}, {51, 27, 53}};
  long recno = 1;
  for (const Step& s : steps) {
    while (recno < s.recno) ZDISPGRAPH("Reindexing", ++recno, 104);
    EXPECT_EQ(barCells(h), s.cells) << s.recno;
    EXPECT_DOUBLE_EQ(h.screen.dialog.progressNext, s.next) << s.recno;
  }
  for (long r = 52; r <= 103; ++r) ZDISPGRAPH("Reindexing", r, 104);
  EXPECT_EQ(barCells(h), 53);    // columns 12-64
  EXPECT_EQ(h.ch(14, 65), ' ');  // never past column 65
  ZDISPGRAPH("Reindexing", 104, 104);
  EXPECT_EQ(h.screen.dialog.progressHandle, 0);
  EXPECT_EQ(h.row(14), before);
  EXPECT_EQ(ZWINSTATIC(slot::Exploding), Value(true));
}

TEST(ProgressBar, EveryRecordOfAHugeTableStillStopsAtTheLastColumn) {
  test::DialogRuntime h;
  ZDISPGRAPH("Copying", 1, 1000);
  // Jumping from record 1 to 999 makes one call draw all the overdue cells and still stop at 53.
  ZDISPGRAPH("Copying", 999, 1000);
  EXPECT_EQ(barCells(h), 53);
  EXPECT_EQ(h.ch(14, 65), ' ');
  ZDISPGRAPH("Copying", 1000, 1000);
  // The count includes closed records, so it stays 1 here.
  EXPECT_EQ(h.screen.windows.count(), 1);
  EXPECT_EQ(h.screen.dialog.progressHandle, 0);
}

}  // namespace
}  // namespace kv::screen
