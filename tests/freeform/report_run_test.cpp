// Runs of stored reports to an output file, read back page by page: the lines a page holds,
// wrapped records, subtotals and totals by mode, the selection by limits and the key range,
// CSV files, and the configurations that cannot print.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "freeform/layout.h"
#include "freeform/report_run.h"
#include "freeform_fixture.h"
#include "platform/keys.h"
#include "screen/draw.h"
#include "store/file_access.h"

namespace kv::test {
namespace {

using freeform::RunOptions;
using freeform::TotalsMode;
using values::Value;

// Options of a run without questions.
RunOptions quiet(TotalsMode mode = TotalsMode::Detail) {
  RunOptions o;
  o.mode = mode;
  o.interactive = false;
  return o;
}

// The names are padded to four digits and start at P0001, so the prefix P0 finds each record as
// long as n stays below 1000. All records share one sys_no and therefore form a single group.
std::vector<FieldValues> software(int n, const std::string& sys = "SRV") {
  std::vector<FieldValues> rows;
  for (int i = 1; i <= n; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "P%04d", i);
    rows.push_back({{"sys_no", Value(sys)}, {"prodname", Value(name)}, {"scost", Value(1.25)}});
  }
  return rows;
}

// The pcno must match the first argument of a configuration() call in the same test, or the run is
// refused as not on file. The default fits the tests that set up TST.
freeform::ReportDefinition report(std::vector<freeform::ColumnSpec> columns, std::string pcno = "TST") {
  freeform::ReportDefinition r;
  r.table = "softwre";
  r.title = "Software";
  r.identity = "2026010112:00:00";
  r.pcno = std::move(pcno);
  r.columns = std::move(columns);
  return r;
}

// The lines of the pages that begin with the text.
std::vector<int> countPerPage(const std::vector<std::vector<std::string>>& pages, const std::string& begins) {
  std::vector<int> counts;
  // rfind with position 0 compares only at the start of the line, so text further along does not
  // count. A page without a match still adds a 0, which keeps the result aligned with the page
  // numbers.
  for (const auto& page : pages)
    counts.push_back(static_cast<int>(
        std::count_if(page.begin(), page.end(), [&](const std::string& l) { return l.rfind(begins, 0) == 0; })));
  return counts;
}

// Trailing blanks are cut so that expected lines can be written up to their last visible
// character. Leading blanks stay, because the tests check columns by them.
std::vector<std::string> trimmed(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) out.push_back(screen::trimRight(l));
  return out;
}

// Four lines of a page are not available to records: 60 - 4 = 56, so 120 records fill 56 + 56 + 8.
// In the wrapped layout each record takes three lines, and 120 records at 16 a page give seven
// full pages and one of 8.
TEST(ReportRun, PageLengthSixtyHoldsFiftySixDetailLinesAndAWrappedPageIntPThirdMinusFour) {
  FreeformFixture f;
  f.configuration("TST", 0, {80, 132, 160}, {60, 60, 60}, "out.txt");
  f.add("softwre", software(120));
  const auto result = freeform::runReport(report({f.column("softwre", "prodname")}), f.software(), quiet());
  ASSERT_TRUE(result.printed) << result.message;
  EXPECT_EQ(result.records, 120);
  EXPECT_EQ(countPerPage(f.pages("out.txt"), " P0"), (std::vector<int>{56, 56, 8}));

  // Wider than level 3: two printed lines and an empty one per record, 60 / 3 - 4 = 16 a page.
  std::vector<freeform::ColumnSpec> wide;
  // Three desc columns use up the widest level, so prodname, added last, moves to the second line
  // of the record. The records from software() carry no desc value.
  for (const char* field : {"desc", "desc", "desc"}) wide.push_back(f.column("softwre", field));
  wide.push_back(f.column("softwre", "prodname"));
  const auto r2 = freeform::runReport(report(wide), f.software(), quiet());
  ASSERT_TRUE(r2.printed) << r2.message;
  const auto pages = f.pages("out.txt");
  // The second line of a record is indented by two blanks where a first line has one, hence the
  // longer prefix here. Exactly eight counts also show that this run replaced the pages of the run
  // before it instead of adding to them.
  const std::vector<int> secondLines = countPerPage(pages, "  P0");
  EXPECT_EQ(secondLines, (std::vector<int>{16, 16, 16, 16, 16, 16, 16, 8}));
  // Each record's second line is followed by an empty line.
  const auto& first = pages[0];
  const auto at =
      std::find_if(first.begin(), first.end(), [](const std::string& l) { return l.rfind("  P0001", 0) == 0; });
  ASSERT_NE(at, first.end());
  EXPECT_EQ(*(at + 1), "");
}

TEST(ReportRun, SubtotalsAfterEachGroupAndTheLastAndModeThreeOnlyTotals) {
  FreeformFixture f;
  f.configuration("TST", 0, {80, 132, 160}, {60, 60, 60}, "out.txt");
  f.add("softwre", {{{"sys_no", Value("A")}, {"prodname", Value("One")}, {"scost", Value(10.0)}},
                    {{"sys_no", Value("A")}, {"prodname", Value("Two")}, {"scost", Value(20.1)}},
                    {{"sys_no", Value("B")}, {"prodname", Value("Three")}, {"scost", Value(5.0)}}});
  freeform::ColumnSpec cost = f.column("softwre", "scost");
  // This flag makes the run sum the column. Under TotalsOnly it also decides which columns are
  // printed: sys_no does not have it and disappears from the output.
  cost.total = true;
  const auto def = report({f.column("softwre", "sys_no"), cost});
  ASSERT_TRUE(freeform::runReport(def, f.software(), quiet(TotalsMode::Subtotals)).printed);
  std::vector<std::string> lines = trimmed(f.pages("out.txt")[0]);
  // The comparison starts at the headings and runs to the end of the page, so lines above them do
  // not matter, but an extra line after the grand total fails the test.
  const auto heading = std::find(lines.begin(), lines.end(), "  System Number  Purchased Price");
  ASSERT_NE(heading, lines.end()) << ::testing::PrintToString(lines);
  // 17 blanks are the margin, the first column of 15 and the gap, so the rule lies exactly under
  // the cost column. Sums end at the same right edge: 24 blanks and 8 characters make 32, as do 17
  // and 15.
  const std::string dashes = std::string(17, ' ') + std::string(15, '-');
  const std::string equals = std::string(17, ' ') + std::string(15, '=');
  const std::vector<std::string> expected = {"  System Number  Purchased Price",
                                             " " + std::string(15, '=') + " " + std::string(15, '='),
                                             " A                         10.00",
                                             " A                         20.10",
                                             dashes,
                                             std::string(24, ' ') + "   30.10",
                                             "",
                                             " B                          5.00",
                                             dashes,
                                             std::string(24, ' ') + "    5.00",
                                             "",
                                             equals,
                                             std::string(24, ' ') + "   35.10"};
  EXPECT_EQ(std::vector<std::string>(heading, lines.end()), expected);

  ASSERT_TRUE(freeform::runReport(def, f.software(), quiet(TotalsMode::TotalsOnly)).printed);
  lines = trimmed(f.pages("out.txt")[0]);
  // With the cost column alone the right edge moves to 1 + 15 = 16, which is why the total now
  // follows 8 blanks instead of 24.
  const auto h3 = std::find(lines.begin(), lines.end(), " Purchased Price");
  ASSERT_NE(h3, lines.end()) << ::testing::PrintToString(lines);
  EXPECT_EQ(
      std::vector<std::string>(h3, lines.end()),
      (std::vector<std::string>{" Purchased Price", " " + std::string(15, '='), std::string(8, ' ') + "   35.10"}));
}

// In network mode a run opens the tables it only reads read-only; it prints the same as over
// tables its caller had open for writing, and leaves nothing of its own open.
TEST(ReportRun, ARunOverTablesItOpensReadOnlyPrintsTheSame) {
  FreeformFixture f;
  useNetworkMode(f.sh);
  f.configuration("TST", 0, {80, 132, 160}, {60, 60, 60}, "out.txt");
  f.add("softwre", {{{"sys_no", Value("B")}, {"prodname", Value("Two")}, {"scost", Value(4.0)}},
                    {{"sys_no", Value("A")}, {"prodname", Value("One")}, {"scost", Value(2.5)}}});
  f.add("system", {{{"sys_no", Value("A")}}, {{"sys_no", Value("B")}}});
  freeform::ColumnSpec cost = f.column("softwre", "scost");
  cost.total = true;
  const auto def = report({f.column("softwre", "sys_no"), f.column("softwre", "prodname"), cost});
  freeform::FileEntry entry = f.software();
  entry.related = {{"system", "system01", "sys_no"}};
  // Both passes must start from closed tables. A table left open by the setup would make the
  // second pass look like the first and spoil the isOpen checks.
  store::closeAllTables();
  std::vector<std::string> printed;
  // The first pass runs over tables the caller holds open, the second leaves the opening to the
  // run. Both write out.txt, so the text is read into printed before the next pass replaces it.
  for (const bool openBefore : {true, false}) {
    // The scope is inside the loop so that the caller's tables belong to one pass only. If they
    // stayed open, the second pass would find them and its isOpen checks would fail.
    store::OwnerScope caller("CALLER");
    if (openBefore)
      for (const char* t : {"softwre", "system", "prnlist"}) store::ZOF(t);
    ASSERT_TRUE(freeform::runReport(def, entry, quiet(TotalsMode::Subtotals)).printed);
    printed.push_back(f.sh.readFile("out.txt"));
    // This works in both directions: a run must not close a table its caller had open, and must
    // not leave open one that it opened itself.
    EXPECT_EQ(store::engine().isOpen("SOFTWRE"), openBefore);
    EXPECT_EQ(store::engine().isOpen("SYSTEM"), openBefore);
  }
  // Two equally empty outputs would also pass the comparison below, so one record is first looked
  // for in the text.
  EXPECT_NE(printed[0].find("One"), std::string::npos) << printed[0];
  EXPECT_EQ(printed[1], printed[0]);
}

// The group key is the index's first field in capitals: "a" and "A" are one group, and the
// subtotals add the stored digits of each record of it.
TEST(ReportRun, AGroupIsItsKeyInCapitals) {
  FreeformFixture f;
  f.configuration("TST", 0, {80, 132, 160}, {60, 60, 60}, "out.txt");
  f.add("softwre", {{{"sys_no", Value("a")}, {"prodname", Value("One")}, {"scost", Value(1.5)}},
                    {{"sys_no", Value("A")}, {"prodname", Value("Two")}, {"scost", Value(2.25)}},
                    {{"sys_no", Value("B")}, {"prodname", Value("Three")}, {"scost", Value(-4.0)}}});
  freeform::ColumnSpec cost = f.column("softwre", "scost");
  cost.total = true;
  ASSERT_TRUE(
      freeform::runReport(report({f.column("softwre", "sys_no"), cost}), f.software(), quiet(TotalsMode::Subtotals))
          .printed);
  std::vector<std::string> sums;
  // Picks the sums out of the page: 24 leading blanks rule out the records and the dashes, which
  // start further left. A digit must be the first or second character of the trimmed text, the
  // second because of a minus sign as in -4.00.
  for (const std::string& l : trimmed(f.pages("out.txt")[0]))
    if (const std::string t = screen::trim(l);
        l.rfind(std::string(24, ' '), 0) == 0 && t.find_first_of("0123456789") < 2)
      sums.push_back(t);
  // 1.50 + 2.25 = 3.75 for the group of a and A, then -4.00 for B, and 3.75 - 4.00 = -0.25 for the
  // grand total. If case separated the groups, 1.50 and 2.25 would appear as two subtotals.
  EXPECT_EQ(sums, (std::vector<std::string>{"3.75", "-4.00", "-0.25"}));
}

TEST(ReportRun, SubtotalsAndTotalsTooWideForThePictureShowTheirDigits) {
  FreeformFixture f;
  f.configuration("TST", 0, {80, 132, 160}, {60, 60, 60}, "out.txt");
  // Eleven times 9999.99 is 109999.89, one character longer than the 8 that the sums in the other
  // tests take up. B adds 0.50, so the grand total is 110000.39.
  std::vector<FieldValues> rows(
      11, FieldValues{{"sys_no", Value("A")}, {"prodname", Value("One")}, {"scost", Value(9999.99)}});
  rows.push_back({{"sys_no", Value("B")}, {"prodname", Value("Two")}, {"scost", Value(0.5)}});
  f.add("softwre", rows);
  freeform::ColumnSpec cost = f.column("softwre", "scost");
  cost.total = true;
  ASSERT_TRUE(
      freeform::runReport(report({f.column("softwre", "sys_no"), cost}), f.software(), quiet(TotalsMode::Subtotals))
          .printed);
  const std::vector<std::string> lines = trimmed(f.pages("out.txt")[0]);
  ASSERT_GE(lines.size(), 4u);
  // The subtotal of A, and the grand total, both ending under the column's right edge.
  EXPECT_NE(std::find(lines.begin(), lines.end(), std::string(23, ' ') + "109999.89"), lines.end())
      << ::testing::PrintToString(lines);
  EXPECT_EQ(lines.back(), std::string(23, ' ') + "110000.39");
  // No number on the page, record or sum, may be replaced by asterisks for want of room.
  for (const std::string& l : lines) EXPECT_EQ(l.find('*'), std::string::npos) << l;
}

TEST(ReportRun, LimitsSelectAndTheKeyColumnGivesTheRange) {
  FreeformFixture f;
  f.configuration("TST", 0, {80, 132, 160}, {60, 60, 60}, "out.txt");
  f.add("softwre", {{{"sys_no", Value("A1")}, {"prodname", Value("Word")}},
                    {{"sys_no", Value("A2")}, {"prodname", Value("Wordpad plus")}},
                    {{"sys_no", Value("B1")}, {"prodname", Value("Wo")}},
                    {{"sys_no", Value("C1")}, {"prodname", Value("Writer")}},
                    {{"sys_no", Value("D1")}, {"prodname", Value("Word")}}});
  struct Case {
    const char *lowerSys, *upperSys, *lowerName, *upperName;
    std::vector<std::string> systems;
  };
  // Limits are in capitals and compare without regard to case. In the first case Wo sorts below
  // WOR and Writer above WORD, while Wordpad plus begins with WORD and is taken. In the last, B1
  // and C1 are both in the key range, but Writer lies beyond WO, which leaves B1.
  const Case cases[] = {
      // An upper limit takes every value that begins with it; a shorter beginning is below a lower one.
      {"", "", "WOR", "WORD", {"A1", "A2", "D1"}},
      // The key column's limits: the range starts at A2 and ends after C1, however it goes on.
      {"A2", "C", "", "", {"A2", "B1", "C1"}},
      {"B", "C1", "W", "WO", {"B1"}},
  };
  for (const Case& c : cases) {
    freeform::ColumnSpec sys = f.column("softwre", "sys_no"), name = f.column("softwre", "prodname");
    sys.lower = c.lowerSys;
    sys.upper = c.upperSys;
    name.lower = c.lowerName;
    name.upper = c.upperName;
    ASSERT_TRUE(freeform::runReport(report({sys, name}), f.software(), quiet()).printed);
    std::vector<std::string> got;
    const auto pages = f.pages("out.txt");
    // A record line has one blank of margin and then its sys_no, so lines indented further, the
    // rule of equals signs and the heading are passed over. The size test comes first because l[0]
    // and l[1] are read after it. The key is cut from the 15 characters of the first column.
    for (const std::string& l : pages[0])
      if (l.size() > 3 && l[0] == ' ' && l[1] != ' ' && l[1] != '=' && l.rfind(" System", 0) != 0)
        got.push_back(screen::trim(l.substr(1, 15)));
    EXPECT_EQ(got, c.systems) << c.lowerSys << "-" << c.upperSys << " " << c.lowerName << "-" << c.upperName;
  }
}

TEST(ReportRun, CsvHasTheShownTitlesAndTheValuesAndModeThreeOneTotalsRow) {
  FreeformFixture f;
  // The ending of the output file name makes this a CSV run, in capitals here and in small letters
  // elsewhere in the tests.
  f.configuration("CSV", 0, {80, 132, 160}, {60, 60, 60}, "list.CSV");
  // The first name holds a code page byte, a comma and quotes: \x82 becomes the UTF-8 pair C3 A9,
  // the field is quoted and its inner quotes are doubled. The second record has no dtpurch, so its
  // row ends with an empty field after the comma.
  f.add("softwre", {{{"sys_no", Value("A")},
                     {"prodname", Value("Caf\x82, \"the\"")},
                     {"scost", Value(1234.5)},
                     {"dtpurch", Value(*values::Date::fromYmd(2025, 3, 9))}},
                    {{"sys_no", Value("B")}, {"prodname", Value("Plain")}, {"scost", Value(0.1)}}});
  freeform::ColumnSpec cost = f.column("softwre", "scost");
  cost.total = true;
  const auto def = report(
      {f.column("softwre", "sys_no"), f.column("softwre", "prodname"), cost, f.column("softwre", "dtpurch")}, "CSV");
  const auto r = freeform::runReport(def, f.software(), quiet());
  ASSERT_TRUE(r.printed) << r.message;
  // The byte-order mark first: a spreadsheet's default import then reads the file as UTF-8.
  EXPECT_EQ(f.sh.readFile("list.CSV"),
            "\xEF\xBB\xBF"
            "System Number,Product Name,Purchased Price,Date Purchased\r\n"
            "A,\"Caf\xC3\xA9, \"\"the\"\"\",1234.50,2025-03-09\r\n"
            "B,Plain,0.10,\r\n");
  // The same file is written again and must hold only the heading and 1234.50 + 0.10 = 1234.60,
  // with no row left from the detail run.
  ASSERT_TRUE(freeform::runReport(def, f.software(), quiet(TotalsMode::TotalsOnly)).printed);
  EXPECT_EQ(f.sh.readFile("list.CSV"),
            "\xEF\xBB\xBF"
            "Purchased Price\r\n1234.60\r\n");
}

TEST(ReportRun, AConfigurationThatIsMissingOrHasNoRoomIsRefusedByName) {
  FreeformFixture f;
  f.configuration("SHT", 0, {80, 132, 160}, {5, 60, 60}, "out.txt");
  // Only the third length is short, so the refusal must come from the level the report ends up on.
  // By the rule for wrapped pages, 14 / 3 is 4 in whole numbers, and 4 - 4 leaves 0 records.
  f.configuration("TIN", 0, {20, 20, 20}, {60, 60, 14}, "out.txt");
  f.add("softwre", software(3));
  struct Case {
    const char* pcno;
    int columns;
    const char* message;
  };
  const Case cases[] = {
      {"NOP", 1, "Printer configuration NOP is not on file"},
      {"SHT", 1, "Printer configuration SHT leaves no room for records: a page of 5 lines at level 1"},
      // Wrapped at level 3, a page of 14 lines holds no record.
      {"TIN", 2, "Printer configuration TIN leaves no room for records: a page of 14 lines at level 3"}};
  for (const Case& c : cases) {
    // The same column is repeated as often as the case asks. For TIN the second copy makes the
    // line too wide for 20 characters, which forces wrapping.
    std::vector<freeform::ColumnSpec> cols(static_cast<std::size_t>(c.columns), f.column("softwre", "prodname"));
    const auto r = freeform::runReport(report(cols, c.pcno), f.software(), quiet());
    EXPECT_FALSE(r.printed) << c.pcno;
    EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
  }
  // Checked after all cases: a refused run must not even create its output file.
  EXPECT_FALSE(f.sh.exists("out.txt"));
}

// A level whose width and length were left at 0 prints 80 columns on pages of 66 lines, as a
// configuration that gives them.
TEST(ReportRun, WidthAndLengthLeftAtZeroPrintAsEightyAndSixtySix) {
  FreeformFixture f;
  f.configuration("ZER", 0, {0, 0, 0}, {0, 0, 0}, "zero.txt");
  f.configuration("SIX", 0, {80, 80, 80}, {66, 66, 66}, "given.txt");
  // 130 records need more than one page of 66 lines. On a single page a wrong default length could
  // go unnoticed, and the page count at the end guards against that.
  f.add("softwre", software(130));
  for (const char* pcno : {"ZER", "SIX"}) {
    const auto r = freeform::runReport(report({f.column("softwre", "prodname")}, pcno), f.software(), quiet());
    EXPECT_TRUE(r.printed) << pcno << ": " << r.message;
  }
  EXPECT_EQ(f.sh.readFile("zero.txt"), f.sh.readFile("given.txt"));
  EXPECT_GT(f.pages("zero.txt").size(), 1u);
}

}  // namespace
}  // namespace kv::test

namespace kv::test {
namespace {

TEST(ReportRun, TheBrowseFlagShowsTheWholeReportInTheViewerAndLeavesNoFile) {
  FreeformFixture f;
  f.configuration("VEW", 9, {80, 132, 160}, {20, 20, 20}, "", true);
  f.add("softwre", software(40));
  // A key typed ahead would ask "Abort Report?": Esc comes when the viewer shows the report.
  bool sent = false;
  std::string titleRow;
  // Called with each screen as it is shown. The flag sent lets Esc be pressed once only, and the
  // top row is kept from that same screen, because a later one may no longer show the viewer.
  f.sh.terminal.onPresent = [&](const platform::ScreenBuffer& b) {
    for (int row = 0; row < 25 && !sent; ++row)
      if (b.rowText(row).find(" P0001") != std::string::npos) {
        f.keys().press(key::Esc);
        sent = true;
        titleRow = b.rowText(0);
      }
  };
  // Declared outside the lambda because runScreen returns a result of its own. The run takes
  // default RunOptions instead of quiet(), since the viewer needs an interactive run.
  freeform::RunResult r;
  ASSERT_TRUE(f.runScreen(
      [&] { r = freeform::runReport(report({f.column("softwre", "prodname")}, "VEW"), f.software(), RunOptions{}); }));
  EXPECT_TRUE(r.printed) << r.message;
  EXPECT_TRUE(f.saw(" P0001"));
  EXPECT_TRUE(f.saw("Page 1"));
  // The viewer is titled with the report's title, not its work file's name.
  EXPECT_NE(titleRow.find("Software"), std::string::npos) << titleRow;
  EXPECT_EQ(titleRow.find("stat0"), std::string::npos) << titleRow;
  // The viewer reads from a work file, which must be gone once the run is over.
  EXPECT_FALSE(f.sh.exists("stat0d.txt"));
  EXPECT_EQ(f.sh.row(23).find("Output went to"), std::string::npos);  // not to the work file
}

}  // namespace
}  // namespace kv::test
