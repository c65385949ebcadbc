// The options of the kovasto command line. Without any option the program is the full-screen
// interface, started with its command-line words ("U", a word beginning with "M") as before;
// an option that names a command runs that command on the data folder without the screens.
//
// Each command is one entry of the option table in cli_options.cpp and one case of the dispatch
// in cli_main.cpp; the options a command takes are checked against it after parsing, so a new
// command adds an entry and a check and leaves the others alone.
#pragma once

#include <string>
#include <vector>

namespace kv::cli {

// Exit statuses of every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitProblem = 1;    // something is wrong with the data or the input
inline constexpr int kExitCannotRun = 2;  // the command could not run (usage, files, locks)

enum class Command { Screens, Help, Version, Check, Export, Import, Report, ListReports };

struct CliOptions {
  Command command = Command::Screens;
  std::string dataFolder;          // --data; "" is the current folder
  std::string table;               // --export TABLE, --import TABLE FILE
  std::string title;               // --report TITLE
  std::string inputFile;           // --import TABLE FILE
  std::string outputFile;          // --output; "" is standard output (--report: the configuration's destination)
  int totals = 1;                  // --totals: the totals mode of --report
  bool addCodes = false;           // --add-codes
  bool dryRun = false;             // --dry-run: --import checks and tells, writes nothing
  std::vector<std::string> key;    // --key FIELD[,FIELD]: --import updates the records that match
  bool skipDuplicates = false;     // --skip-duplicates: --import leaves out rows equal to a record
  char delimiter = ',';            // --delimiter: of --import's CSV file
  std::string encoding = "UTF-8";  // --encoding: the character set of --import's CSV file
  int waitSeconds = 60;            // --wait: how long to wait for other stations' locks
  std::vector<std::string> words;  // command-line words for the screens
};

// Whether the command line holds anything that looks like an option (then parseOptions decides;
// otherwise the words go to the screens unchanged).
bool hasOptions(int argc, char** argv);

// Parses argv with getopt_long. False with *error set (a sentence naming the option) for an
// unknown option, a missing or bad argument, two commands, or an option the command does not take.
bool parseOptions(int argc, char** argv, CliOptions* out, std::string* error);

// The usage text of --help.
std::string usageText();

}  // namespace kv::cli
