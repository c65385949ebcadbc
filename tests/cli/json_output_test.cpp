// --format json: every command that writes data for scripts writes JSON Lines that parse, one
// object a line, with the fields' types kept. The JSON export carries the same values as the CSV
// export, which is rebuilt from it byte for byte; --describe gives the widths and decimals that
// rebuild needs; --bom puts a byte-order mark before the CSV and an import still reads it.
#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/csv_reader.h"
#include "freeform/csv_text.h"
#include "support/cli_run.h"

namespace kv::test {
namespace {

using nlohmann::ordered_json;
using values::Value;

// The bytes go in as given, so accented letters are written here in code page 437: \x82 is the é
// that the JSON test expects back as \xC3\xA9.
Value T(const char* text) { return Value(std::string(text)); }

// Every line of out parsed; a line that is not one JSON object fails the test.
std::vector<ordered_json> jsonLines(const std::string& out) {
  std::vector<ordered_json> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    // With exceptions turned off, a bad line gives a discarded value, which is no object, so the
    // check below fails and prints the line instead of the parse throwing.
    ordered_json j = ordered_json::parse(line, nullptr, false);
    EXPECT_TRUE(j.is_object()) << line;
    lines.push_back(std::move(j));
  }
  // getline also accepts a last line that has no newline, so the loop can't notice one; this
  // catches it, and empty output too.
  EXPECT_FALSE(out.empty() || out.back() != '\n') << out;
  return lines;
}

void addSoftware(DataFixture& f) {
  f.add("system", {{{"sys_no", T("SYS1")}}});
  // Each value tries one rule: a letter outside ASCII, text that starts like a formula and holds
  // quotes, a date, a fraction, and a line break inside a cell. The second record starts with an
  // apostrophe and leaves fields unset.
  f.add("softwre", {{{"sys_no", T("SYS1")},
                     {"prodname", T("Caf\x82 Writer")},
                     {"desc", T("=1+2 and \"quotes\"")},
                     {"dtpurch", Value(*values::Date::fromYmd(1999, 3, 15))},
                     {"scost", Value(12.5)},
                     {"comments", T("First line\r\nSecond line")}},
                    {{"sys_no", T("SYS1")}, {"prodname", T("'Quoted")}, {"scost", Value(-3.0)}}});
  f.add("prnlist", {{{"pcno", T("ZZ1")}, {"printern", Value(3)}, {"browse", Value(true)}}});
}

// The CSV cell of a JSON value, by the CSV export's rules: a number with the field's decimals.
std::string csvCell(const ordered_json& v, const ordered_json& field) {
  if (v.is_null()) return "";
  if (v.is_boolean()) return v.get<bool>() ? "T" : "F";
  if (v.is_number()) {
    char buf[64];
    // The decimals come from --describe, since JSON drops trailing zeros: 12.5 in a field with 2
    // decimals becomes 12.50, and -3.0 becomes -3.00.
    std::snprintf(buf, sizeof buf, "%.*f", field["decimals"].get<int>(), v.get<double>());
    return buf;
  }
  const std::string text = v.get<std::string>();
  // A date is a string in JSON as well, so only the described type tells it from text. Text gets
  // the CSV guard here because the JSON carries it unguarded.
  return field["type"] == "D" ? text : freeform::guardedText(text);
}

TEST(JsonOutput, TheExportKeepsTypesAndRebuildsTheCsvByteForByte) {
  DataFixture f;
  addSoftware(f);
  for (const char* table : {"softwre", "prnlist"}) {
    SCOPED_TRACE(table);
    const RunResult csv = runKovasto({"--data", folderOf(f), "--export", table});
    const RunResult json = runKovasto({"--data", folderOf(f), "--export", table, "--format", "json"});
    const RunResult described = runKovasto({"--data", folderOf(f), "--describe", table, "--format", "json"});
    ASSERT_EQ(json.status, 0) << json.err;
    ASSERT_EQ(described.status, 0) << described.err;
    // at(0) throws when nothing was printed, where [0] would read past the end.
    const std::vector<ordered_json> fields = jsonLines(described.out).at(0)["fields"];
    std::string rebuilt;
    for (std::size_t i = 0; i < fields.size(); ++i) rebuilt += (i ? "," : "") + fields[i]["name"].get<std::string>();
    rebuilt += "\r\n";
    for (const ordered_json& record : jsonLines(json.out)) {
      // Unset fields must still appear, as null; the equal sizes also keep fields[i] below in
      // range.
      ASSERT_EQ(record.size(), fields.size());
      std::size_t i = 0;
      // ordered_json keeps the keys as they were written; plain json would sort them by name and
      // lose the order being tested.
      for (const auto& [name, value] : record.items()) {
        EXPECT_EQ(name, fields[i]["name"]);  // in the table's field order
        if (i) rebuilt += ',';
        // i moves on only after its field is used, so the name check, the comma and the decimals
        // all belong to the same column.
        freeform::appendCsvField(rebuilt, csvCell(value, fields[i++]));
      }
      rebuilt += "\r\n";
    }
    EXPECT_EQ(rebuilt, csv.out);
  }

  // The comparison above would also pass if both exports shared a wrong value, so these are
  // checked against literals.
  const RunResult json = runKovasto({"--data", folderOf(f), "--export", "softwre", "--format", "json"});
  const std::vector<ordered_json> records = jsonLines(json.out);
  ASSERT_EQ(records.size(), 2u);
  const ordered_json& first = records[0];
  EXPECT_EQ(first["prodname"], "Caf\xC3\xA9 Writer");  // UTF-8
  EXPECT_EQ(first["desc"], "=1+2 and \"quotes\"");     // no apostrophe in front
  EXPECT_EQ(first["dtpurch"], "1999-03-15");
  // addSoftware never sets this date: blank comes out as null, not as an empty string.
  EXPECT_TRUE(first["wexpdt"].is_null());
  EXPECT_TRUE(first["scost"].is_number_float());
  EXPECT_EQ(first["scost"].get<double>(), 12.5);
  EXPECT_EQ(first["comments"], "First line\r\nSecond line");
  EXPECT_EQ(records[1]["prodname"], "'Quoted");
  EXPECT_EQ(records[1]["scost"].get<double>(), -3.0);
  const RunResult printers = runKovasto({"--data", folderOf(f), "--export", "prnlist", "--format", "json"});
  const ordered_json zz1 = jsonLines(printers.out).back();
  // The type needs its own check, because 3.0 would also compare equal to 3.
  EXPECT_TRUE(zz1["printern"].is_number_integer());
  EXPECT_EQ(zz1["printern"], 3);
  EXPECT_EQ(zz1["browse"], true);
}

TEST(JsonOutput, TheCheckAndTheDescriptionParse) {
  DataFixture f;
  addSoftware(f);
  // One index file is taken away, so --check has exactly one problem to report; the description of
  // system further down relies on it too.
  std::filesystem::remove(folderOf(f) + "/system02.kvx");
  const RunResult check = runKovasto({"--data", folderOf(f), "--check", "--format", "json"});
  EXPECT_EQ(check.status, 1);
  int bad = 0;
  for (const ordered_json& line : jsonLines(check.out)) {
    ASSERT_TRUE(line["file"].is_string() && line["ok"].is_boolean()) << line;
    // Converting to bool throws on any other JSON type, hence the assertion first.
    if (line["ok"]) continue;
    ++bad;
    EXPECT_EQ(line["file"], "system02.kvx");
    EXPECT_EQ(line["problem"].get<std::string>().substr(0, 7), "missing");
    EXPECT_EQ(line["unchecked"], false);
  }
  EXPECT_EQ(bad, 1);
  // Quiet: only the files with problems.
  const RunResult quiet = runKovasto({"--data", folderOf(f), "--check", "--format", "json", "--quiet"});
  // Must hold before the next line takes element 0.
  ASSERT_EQ(jsonLines(quiet.out).size(), 1u);
  EXPECT_EQ(jsonLines(quiet.out)[0]["file"], "system02.kvx");

  // The name is given in capitals and comes back in lower case.
  const RunResult described = runKovasto({"--data", folderOf(f), "--describe", "SOFTWRE", "--format", "json"});
  const ordered_json d = jsonLines(described.out).at(0);
  EXPECT_EQ(d["table"], "softwre");
  // Counted from 0, so this is the twelfth field. ordered_json objects compare in key order, so
  // the order of the four keys is tested as well.
  EXPECT_EQ(d["fields"][11], (ordered_json{{"name", "scost"}, {"type", "N"}, {"width", 7}, {"decimals", 2}}));
  EXPECT_EQ(d["indexes"][0]["file"], "softwre0.kvx");
  EXPECT_EQ(d["indexes"][0]["key"], "UPPER(sys_no)+UPPER(prodname)");
  const RunResult system = runKovasto({"--data", folderOf(f), "--describe", "system", "--format", "json"});
  // The index file removed above is still listed, but as not present.
  EXPECT_EQ(jsonLines(system.out).at(0)["indexes"][1]["present"], false);
  // Without --format json the same facts come as text, and the searches below depend on the exact
  // column spacing.
  const RunResult text = runKovasto({"--data", folderOf(f), "--describe", "softwre"});
  EXPECT_NE(text.out.find("  scost      N number      7        2\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("  index softwre1.kvx: UPPER(sys_no)+UPPER(ptype)\n"), std::string::npos) << text.out;
}

TEST(JsonOutput, AByteOrderMarkGoesBeforeTheCsvAndImportsBack) {
  DataFixture f;
  addSoftware(f);
  const RunResult plain = runKovasto({"--data", folderOf(f), "--export", "softwre"});
  const RunResult marked = runKovasto({"--data", folderOf(f), "--export", "softwre", "--bom", "--output", "-"});
  ASSERT_EQ(marked.status, 0) << marked.err;
  EXPECT_EQ(marked.out, "\xEF\xBB\xBF" + plain.out);
  // A second folder with only the system record, so the softwre rows compared at the end must come
  // from the import.
  DataFixture other;
  other.add("system", {{{"sys_no", T("SYS1")}}});
  const std::string csv = folderOf(other) + "/marked.csv";
  writeWhole(csv, marked.out);
  const RunResult imported = runKovasto({"--data", folderOf(other), "--import", "softwre", csv});
  ASSERT_EQ(imported.status, 0) << imported.err;
  // If the mark stayed attached to the first heading, that column would not be read as sys_no;
  // equal exports show that it was dropped and the values survived.
  EXPECT_EQ(runKovasto({"--data", folderOf(other), "--export", "softwre"}).out, plain.out);
}

}  // namespace
}  // namespace kv::test
