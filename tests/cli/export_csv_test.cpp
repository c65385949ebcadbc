// kovasto --export: the live records read back field by field from the CSV, in UTF-8 from the
// code page 437 the table holds, with the forms a spreadsheet reads; texts that a spreadsheet would
// take as formulas are written so that it shows them as text, and import reads them back as stored.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "cli/csv_reader.h"
#include "cli/import_csv.h"
#include "store/catalogue.h"
#include "support/cli_run.h"
#include "table/engine.h"

namespace kv::test {
namespace {

using values::Value;

Value T(const char* text) { return Value(std::string(text)); }

// A parse failure is only recorded, not fatal, so the caller still gets the rows read up to then;
// callers therefore assert the row count before they index into it.
std::vector<cli::CsvRow> parsed(const std::string& csv) {
  std::vector<cli::CsvRow> rows;
  std::string error;
  EXPECT_TRUE(cli::parseCsv(csv, &rows, &error)) << error;
  return rows;
}

TEST(ExportTest, TheLiveRecordsReadBackFieldByField) {
  DataFixture f;
  // The middle record is marked deleted below, and the last one sets neither date nor comments, so
  // blank values pass through the export too.
  f.add("softwre", {{{"sys_no", T("SYS1")},
                     {"prodname", T("Caf\x82 Writer")},
                     {"desc", T("Say \"hi\", then go")},
                     {"dtpurch", Value(*values::Date::fromYmd(1999, 3, 15))},
                     {"scost", Value(12.5)},
                     {"comments", T("First line\r\nSecond, \"quoted\" line")}},
                    {{"sys_no", T("SYS1")}, {"prodname", T("Gone")}},
                    {{"sys_no", T("  SYS2")}, {"prodname", T("Paint")}, {"scost", Value(-3.0)}}});
  {
    // The inner block ends the other station before the command runs, so the export meets the
    // table with nobody else in it.
    OtherStation other(f);
    table::WorkArea* a = other.openAt("softwre", 2);
    ASSERT_TRUE(a && a->markDeleted());
  }
  const std::string out = folderOf(f) + "/out.csv";
  // The output path is already taken, so the export has to replace the old bytes; any that stayed
  // would break the comparison with standard output further down.
  writeWhole(out, "an older export");
  RunResult r = runKovasto({"--data", folderOf(f), "--export", "SOFTWRE", "--output", out});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string csv = readWhole(out);
  // Thirty characters end inside the fifth name, enough to pin the lower-case names and their
  // order without repeating the whole header.
  EXPECT_EQ(csv.substr(0, 30), "sys_no,reg_no,prodname,desc,pt");
  EXPECT_NE(csv.find("\r\n"), std::string::npos);

  std::vector<cli::CsvRow> rows = parsed(csv);
  // Header plus two live records: record 2, "Gone", must not appear.
  ASSERT_EQ(rows.size(), 3u);
  const auto& h = rows[0].fields;
  ASSERT_EQ(h.size(), 15u);
  EXPECT_EQ(h[14], "comments");
  // Looks a cell up by the header's name for it, so the checks do not depend on column positions.
  // An unknown name gives "?", which cannot pass for an empty cell.
  auto field = [&](std::size_t row, const char* name) {
    for (std::size_t i = 0; i < h.size(); ++i)
      if (h[i] == name) return rows[row].fields[i];
    return std::string("?");
  };
  EXPECT_EQ(field(1, "prodname"), "Café Writer");
  EXPECT_EQ(field(1, "desc"), "Say \"hi\", then go");
  EXPECT_EQ(field(1, "dtpurch"), "1999-03-15");
  EXPECT_EQ(field(1, "wexpdt"), "");
  // The field's two decimals are written in full, so 12.5 becomes 12.50.
  EXPECT_EQ(field(1, "scost"), "12.50");
  EXPECT_EQ(field(1, "comments"), "First line\r\nSecond, \"quoted\" line");
  EXPECT_EQ(field(2, "sys_no"), "  SYS2");  // leading blanks are the text's own
  EXPECT_EQ(field(2, "prodname"), "Paint");
  EXPECT_EQ(field(2, "scost"), "-3.00");
  EXPECT_EQ(field(2, "comments"), "");

  // Standard output gets the same bytes; no temporary file is left beside the output.
  RunResult toStdout = runKovasto({"--export", "softwre", "--data", folderOf(f)});
  EXPECT_EQ(toStdout.status, 0);
  EXPECT_EQ(toStdout.out, csv);
  for (const auto& e : std::filesystem::directory_iterator(folderOf(f)))
    EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos) << e.path();
}

TEST(ExportTest, LogicalsAndAnEmptyTable) {
  DataFixture f;
  f.add("prnlist", {{{"pcno", T("ZZ1")}, {"browse", Value(true)}}});
  RunResult r = runKovasto({"--data", folderOf(f), "--export", "prnlist"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<cli::CsvRow> rows = parsed(r.out);
  ASSERT_FALSE(rows.empty());
  // The added record is taken from the end, so this holds whatever rows come before it.
  EXPECT_EQ(rows.back().fields.front(), "ZZ1");
  EXPECT_EQ(rows.back().fields.back(), "T");
  RunResult empty = runKovasto({"--data", folderOf(f), "--export", "types"});
  EXPECT_EQ(empty.status, 0);
  // A table without records still gives its header line.
  EXPECT_EQ(empty.out, "mtype,tdesc\r\n");
}

TEST(ExportTest, AnUnknownTableOrAnUnwritableFileFailsAndLeavesNoFile) {
  DataFixture f;
  RunResult unknown = runKovasto({"--data", folderOf(f), "--export", "nosuch"});
  EXPECT_EQ(unknown.status, 2);
  // The expected text stops after the first table name, so the rest of the list can change without
  // breaking this test.
  EXPECT_NE(unknown.err.find("there is no table \"nosuch\" (the tables are filelist,"), std::string::npos)
      << unknown.err;
  RunResult unwritable = runKovasto({"--data", folderOf(f), "--export", "system", "--output", "/nonexistent/x.csv"});
  EXPECT_EQ(unwritable.status, 2);
  EXPECT_NE(unwritable.err.find("export of system failed"), std::string::npos) << unwritable.err;
}

// Texts a spreadsheet would take as formulas (or as a guarded text), and some it would not.
const std::vector<std::string> kTrickyTexts = {"=1+2",    "+49 30 1234", "-5", "@SUM(A1)", "\tTabbed",
                                               "'quoted", "''",          "'",  "=",        "plain",
                                               " =blank", "a=b",         "-",  "Caf\x82",  "x'y"};

// Each importable table goes out, into a fresh folder and out again, and the two exports must
// match. The catalogue drives the loop, so a new importable table is covered without a change
// here.
TEST(ExportTest, FormulaLikeTextsAreGuardedAndEveryImportableTableRoundTripsByteForByte) {
  for (const store::TableDef& t : store::catalogue()) {
    if (!cli::importable(t.name)) continue;
    DataFixture from;
    std::vector<FieldValues> records;
    for (std::size_t r = 0; r < kTrickyTexts.size(); ++r) {
      FieldValues record;
      for (std::size_t i = 0; i < t.fields.size(); ++i) {
        const table::FieldDef& f = t.fields[i];
        // The codes the rows of software and hardware look up stay blank (on file or not).
        const bool lookup = (t.name == "softwre" || t.name == "hardwre") &&
                            (f.name == "SYS_NO" || f.name == "VENDOR" || f.name == "PTYPE" || f.name == "DTYPE");
        // The sum shifts the texts by one per field, so over the 15 records each field is offered
        // every text: record 2, field 3 gets number 5, "'quoted".
        const std::string& text = kTrickyTexts[(r + i) % kTrickyTexts.size()];
        // Only memos get a line break, since import refuses one in a text field. Texts are cut to
        // the field width for the same reason, and -3.00 needs five characters, so narrower
        // numbers stay unset.
        if (f.type == 'M') record.emplace_back(f.name, Value(text + "\r\nsecond line"));
        else if (f.type == 'C' && !lookup) record.emplace_back(f.name, Value(text.substr(0, std::size_t(f.width))));
        else if (f.type == 'N' && f.width >= 5) record.emplace_back(f.name, Value(-3.0));
      }
      records.push_back(record);
    }
    from.add(t.name, records);
    RunResult first = runKovasto({"--data", folderOf(from), "--export", t.name});
    ASSERT_EQ(first.status, 0) << t.name << ": " << first.err;

    DataFixture to;
    // The file lies beside the data folder, with the process id in its name so that test processes
    // running at once do not share it.
    const std::string csv =
        to.sh.folder.path().parent_path().string() + "/" + std::to_string(::getpid()) + "_" + t.name + ".csv";
    writeWhole(csv, first.out);
    RunResult imported = runKovasto({"--data", folderOf(to), "--import", t.name, csv});
    // Removed before the assertion, which would leave the test on failure and the file behind.
    std::filesystem::remove(csv);
    ASSERT_EQ(imported.status, 0) << t.name << ": " << imported.err;
    RunResult second = runKovasto({"--data", folderOf(to), "--export", t.name});
    ASSERT_EQ(second.status, 0) << t.name << ": " << second.err;
    // A guard that import failed to drop would show here as a second apostrophe. Equality alone
    // would also hold if nothing were guarded; the next test pins the written form.
    EXPECT_EQ(second.out, first.out) << t.name;
  }
}

TEST(ExportTest, ACellAFormulaWouldStartWithGetsAnApostropheNumbersStayNumbers) {
  DataFixture f;
  std::vector<FieldValues> records;
  for (const std::string& text : kTrickyTexts)
    records.push_back({{"prodname", Value(text)}, {"comments", Value(text)}, {"scost", Value(-3.0)}});
  f.add("softwre", records);
  RunResult r = runKovasto({"--data", folderOf(f), "--export", "softwre"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<cli::CsvRow> rows = parsed(r.out);
  ASSERT_EQ(rows.size(), kTrickyTexts.size() + 1);
  const auto& h = rows[0].fields;
  // The name must be in the header: for a missing one the result is the header's size, one past
  // the last cell.
  auto column = [&](const char* name) { return std::size_t(std::find(h.begin(), h.end(), name) - h.begin()); };
  // Matches kTrickyTexts entry by entry, so both lists must change together. A leading apostrophe
  // is itself guarded, or import would drop one that belongs to the text; a sign after a blank or
  // inside the text needs no guard.
  const std::vector<std::string> written = {"'=1+2",    "'+49 30 1234", "'-5", "'@SUM(A1)", "'\tTabbed",
                                            "''quoted", "'''",          "''",  "'=",        "plain",
                                            " =blank",  "a=b",          "'-",  "Café",      "x'y"};
  for (std::size_t i = 0; i < written.size(); ++i) {
    EXPECT_EQ(rows[i + 1].fields[column("prodname")], written[i]);
    EXPECT_EQ(rows[i + 1].fields[column("comments")], written[i]);
    // The number keeps its bare minus sign, while the text "-5" above is written as "'-5".
    EXPECT_EQ(rows[i + 1].fields[column("scost")], "-3.00");
  }
}

}  // namespace
}  // namespace kv::test
