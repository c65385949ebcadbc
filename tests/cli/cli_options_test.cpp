// The command line as typed: the screens' words pass through unchanged, each command takes its
// own options, and every mistake is refused with a sentence naming it. Then --help and --version
// from the real binary.
#include <gtest/gtest.h>

#include "cli/cli_options.h"
#include "support/cli_run.h"

namespace kv::test {
namespace {

using cli::Command;

// Gives cli::parseOptions the shape that main receives: the program name first, then the words,
// then a closing null. The words come in by value, so the writable pointers in argv point at this
// function's own copies and die with them at the return. The name has to go in before any pointer
// is taken, since inserting moves the strings. For {"--check"} the count passed is 2, while argv
// holds three entries.
bool parse(std::vector<std::string> words, cli::CliOptions* o, std::string* error) {
  words.insert(words.begin(), "kovasto");
  std::vector<char*> argv;
  // Taken by reference: a copy would end with each pass of the loop and leave its pointer
  // dangling.
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  return cli::parseOptions(static_cast<int>(words.size()), argv.data(), o, error);
}

// Each row states every field it compares, so an option that lands in the wrong field fails as
// well as one that is lost. The rows mix "--data X" with "--data=X" and put --add-codes both after
// and before --import. In "--import=hardwre hw.csv" the table is joined to the option and the file
// is still the next word.
TEST(CliOptionsTest, EachCommandWithItsOptions) {
  struct Case {
    std::vector<std::string> words;
    Command command;
    std::string table, input, output, folder;
    bool addCodes;
    std::vector<std::string> screenWords;
  } cases[] = {
      {{"--data", "/srv/inv", "U", "Mono"}, Command::Screens, "", "", "", "/srv/inv", false, {"U", "Mono"}},
      {{"--check", "--data=/srv/inv"}, Command::Check, "", "", "", "/srv/inv", false, {}},
      {{"--export", "softwre", "--output", "s.csv"}, Command::Export, "softwre", "", "s.csv", "", false, {}},
      {{"--import", "softwre", "new.csv", "--add-codes"}, Command::Import, "softwre", "new.csv", "", "", true, {}},
      {{"--add-codes", "--import=hardwre", "hw.csv"}, Command::Import, "hardwre", "hw.csv", "", "", true, {}},
      {{"-h"}, Command::Help, "", "", "", "", false, {}},
      {{"--version"}, Command::Version, "", "", "", "", false, {}},
      {{"--report", "Costs", "--output", "c.pdf"}, Command::Report, "", "", "c.pdf", "", false, {}},
      {{"--list-reports", "--data", "/srv/inv"}, Command::ListReports, "", "", "", "/srv/inv", false, {}},
  };
  for (const Case& c : cases) {
    // Fresh for each row, so a value left by an earlier command cannot satisfy a later one.
    cli::CliOptions o;
    std::string error;
    // An ASSERT ends the whole test at the first row refused, because the fields of a failed parse
    // say nothing.
    ASSERT_TRUE(parse(c.words, &o, &error)) << c.words[0] << ": " << error;
    EXPECT_EQ(o.command, c.command) << c.words[0];
    EXPECT_EQ(o.table, c.table);
    EXPECT_EQ(o.inputFile, c.input);
    EXPECT_EQ(o.outputFile, c.output);
    EXPECT_EQ(o.dataFolder, c.folder);
    EXPECT_EQ(o.addCodes, c.addCodes);
    EXPECT_EQ(o.words, c.screenWords);
  }
  // The report's title and totals have no column in the table above, so they are tried apart.
  cli::CliOptions o;
  std::string error;
  ASSERT_TRUE(parse({"--report", "Costs", "--totals=3"}, &o, &error)) << error;
  EXPECT_EQ(o.title + "/" + std::to_string(o.totals), "Costs/3");
}

TEST(CliOptionsTest, MistakesAreRefusedWithTheirReason) {
  struct Case {
    std::vector<std::string> words;
    // A part of the message, looked for anywhere in it, so the full sentence may go on: "option
    // --output belongs to --export" also matches a text that continues with ", --report and
    // --discover".
    std::string error;
  } cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"-x"}, "unknown option -x"},
      {{"--export"}, "option --export needs an argument"},
      {{"--import", "softwre"}, "--import needs a table and a CSV file"},
      {{"--check", "--export", "system"}, "options --check and --export cannot be combined"},
      {{"--check", "--output", "x.csv"}, "option --output belongs to --export"},
      {{"--export", "system", "--add-codes"}, "option --add-codes belongs to --import"},
      {{"--check", "--wait", "soon"}, "option --wait needs a number of seconds"},
      {{"--check", "U"}, "unexpected word \"U\" after --check"},
      {{"--data", ".", "U", "M", "X"}, "at most two words"},
      {{"--report", "  "}, "--report needs the title of a stored report"},
      {{"--report", "Costs", "--totals", "4"}, "option --totals needs 1 (detail and totals), 2"},
      {{"--export", "system", "--totals", "2"}, "option --totals belongs to --report"},
      {{"--list-reports", "--output", "x"}, "option --output belongs to --export, --report and --discover"},
      {{"--report", "A", "--list-reports"}, "options --report and --list-reports cannot be combined"},
      {{"--check", "--prune"}, "option --prune belongs to --discover and --import-scan"},
      {{"--import-scan", "a.json", "--all-packages"}, "option --all-packages belongs to --discover"},
      {{"--discover", "--output", "-", "--owner", "Ann"}, "option --owner records a scan; --discover --output only"},
      {{"--discover", "--import-scan", "a.json"}, "options --discover and --import-scan cannot be combined"},
      {{"--import-scan"}, "option --import-scan needs an argument"},
  };
  for (const Case& c : cases) {
    cli::CliOptions o;
    std::string error;
    // Unlike the accepted commands, a row that fails here does not keep the later rows from
    // running.
    EXPECT_FALSE(parse(c.words, &o, &error)) << c.words[0];
    EXPECT_NE(error.find(c.error), std::string::npos) << c.words[0] << ": " << error;
  }
}

TEST(CliOptionsTest, TheScanCommands) {
  cli::CliOptions o;
  std::string error;
  // One --import-scan takes both file names; the next option, --system, ends the list.
  ASSERT_TRUE(parse({"--import-scan", "a.json", "b.json", "--system", "web1", "--owner", "Ann", "--location", "Room 1",
                     "--prune", "--dry-run"},
                    &o, &error))
      << error;
  EXPECT_EQ(o.command, cli::Command::ImportScan);
  EXPECT_EQ(o.scanFiles, (std::vector<std::string>{"a.json", "b.json"}));
  // The "-" makes an absent value visible: without an owner the text would read "web1|-|Room 1".
  EXPECT_EQ(o.systemId + "|" + o.owner.value_or("-") + "|" + o.location.value_or("-"), "web1|Ann|Room 1");
  EXPECT_TRUE(o.prune && o.dryRun && !o.allPackages);
  // Parsed into the same o on purpose or not, this needs the parser to clear what the last call
  // set: the owner is still "Ann" from above, and the check for no owner below fails if it stays.
  ASSERT_TRUE(parse({"--discover", "--output", "-", "--all-packages"}, &o, &error)) << error;
  EXPECT_EQ(o.command, cli::Command::Discover);
  EXPECT_TRUE(o.sawOutput && o.allPackages && !o.owner);
  EXPECT_EQ(o.outputFile, "-");
}

TEST(CliOptionsTest, HelpAndVersionFromTheProgram) {
  RunResult help = runKovasto({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* option :
       {"--check", "--export TABLE", "--output FILE", "--import TABLE FILE", "--add-codes", "--data FOLDER"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  RunResult version = runKovasto({"--version"});
  EXPECT_EQ(version.status, 0);
  // Compared whole, newline included, so a new version number has to be changed here too.
  EXPECT_EQ(version.out, "kovasto 1.10b\n");
  RunResult bad = runKovasto({"--frobnicate"});
  // Status 2 goes with a message on standard error that names the option and points to --help.
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, "kovasto: unknown option --frobnicate\nTry 'kovasto --help' for the options.\n");
}

}  // namespace
}  // namespace kv::test

namespace kv::test {
namespace {

// The options that shape an import: taken with --import only, each value checked.
TEST(CliOptionsTest, ImportOptionsAndTheirMistakes) {
  // Shared by both accepted commands and by all the refusals below, so each call has to write its
  // own result over the last one.
  cli::CliOptions o;
  std::string error;
  ASSERT_TRUE(parse({"--import", "softwre", "-", "--key", "sys_no, prodname", "--dry-run", "--delimiter", ";",
                     "--encoding", "Windows-1252"},
                    &o, &error))
      << error;
  EXPECT_EQ(o.inputFile, "-");
  // The list arrives as a single word and is split at the comma, with the space after it dropped.
  // An empty name between two commas, as in "sys_no,,prodname", is refused below.
  EXPECT_EQ(o.key, (std::vector<std::string>{"sys_no", "prodname"}));
  EXPECT_TRUE(o.dryRun);
  EXPECT_EQ(o.delimiter, ';');
  EXPECT_EQ(o.encoding, "Windows-1252");
  // The program gets two characters here, a backslash and a t, and must turn them into one tab.
  // Other pairs, such as ";;", are refused, and so is the double quote, although it is a single
  // character.
  ASSERT_TRUE(parse({"--import", "vendor", "v.csv", "--skip-duplicates", "--delimiter=\\t"}, &o, &error)) << error;
  EXPECT_TRUE(o.skipDuplicates);
  EXPECT_EQ(o.delimiter, '\t');

  struct Case {
    std::vector<std::string> words;
    std::string error;
  } cases[] = {
      {{"--export", "system", "--dry-run"}, "option --dry-run belongs to --import"},
      {{"--check", "--key", "sys_no"}, "option --key belongs to --import"},
      {{"--export", "system", "--encoding", "Latin-1"}, "option --encoding belongs to --import"},
      {{"--import", "softwre", "a.csv", "--key", "sys_no,,prodname"}, "option --key needs field names"},
      {{"--import", "softwre", "a.csv", "--delimiter", ";;"}, "option --delimiter needs one character"},
      {{"--import", "softwre", "a.csv", "--delimiter", "\""}, "option --delimiter needs one character"},
      {{"--import", "softwre", "a.csv", "--key", "sys_no", "--skip-duplicates"},
       "options --key and --skip-duplicates cannot be combined"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(parse(c.words, &o, &error)) << c.words[0];
    // The error printed on a failure is the whole message, to set beside the expected part.
    EXPECT_NE(error.find(c.error), std::string::npos) << c.words[0] << ": " << error;
  }
  // Reads the help text straight from the library, without starting the program as the --help test
  // does.
  for (const char* option :
       {"--key FIELD[,FIELD]", "--skip-duplicates", "--dry-run", "--delimiter C", "--encoding NAME"})
    EXPECT_NE(cli::usageText().find(option), std::string::npos) << option;
}

}  // namespace
}  // namespace kv::test
