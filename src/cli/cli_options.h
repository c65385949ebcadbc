// The options of the kovasto command line. Without any option the program is the full-screen
// interface, started with its command-line words ("U", a word beginning with "M") as before;
// an option that names a command runs that command on the data folder without the screens.
//
// Each command is one entry of the option table in cli_options.cpp and one case of the dispatch
// in cli_main.cpp; the options a command takes are checked against it after parsing, so a new
// command adds an entry and a check and leaves the others alone.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kv::cli {

// Exit statuses of every command, the same for the same condition whichever command meets it:
//   0  done
//   1  the data or the input is wrong: --check found problems, an import was refused, a table is
//      damaged (the data is left as it was)
//   2  the command could not run: wrong use (an unknown option, table or report), a folder that
//      holds no inventory, a table another station held past --wait, a file that cannot be read
//      or written (also the output)
inline constexpr int kExitOk = 0;
inline constexpr int kExitProblem = 1;
inline constexpr int kExitCannotRun = 2;

enum class Command {
  Screens,
  Help,
  Version,
  Check,
  Export,
  Import,
  Report,
  ListReports,
  Describe,
  Init,
  Reindex,
  Repair,
  Backup,
  Discover,
  ImportScan
};

// What a command writes on standard output: lines for people, or JSON Lines (one object a line).
enum class Format { Text, Json };

struct CliOptions {
  Command command = Command::Screens;
  std::string dataFolder;          // --data; "" is the current folder
  std::string table;               // --export TABLE, --import TABLE FILE, --describe TABLE, --reindex [TABLE]
  std::string title;               // --report TITLE
  std::string inputFile;           // --import TABLE FILE
  std::string outputFile;          // --output; "" is standard output (--report: the configuration's destination)
                                   // "-" is standard output too (also for --report)
  std::string backupFolder;        // --backup FOLDER
  Format format = Format::Text;    // --format text|json
  bool quiet = false;              // --quiet: no success lines
  bool bom = false;                // --bom: a UTF-8 byte-order mark before the CSV of --export
  int totals = 1;                  // --totals: the totals mode of --report
  bool addCodes = false;           // --add-codes
  bool dryRun = false;             // --dry-run: --import, a scan recorded: check and tell, write nothing
  std::vector<std::string> key;    // --key FIELD[,FIELD]: --import updates the records that match
  bool skipDuplicates = false;     // --skip-duplicates: --import leaves out rows equal to a record
  char delimiter = ',';            // --delimiter: of --import's CSV file
  std::string encoding = "UTF-8";  // --encoding: the character set of --import's CSV file
  int waitSeconds = 60;            // --wait: how long to wait for other stations' locks
  std::vector<std::string> words;  // command-line words for the screens
  // --discover and --import-scan (discover_command.h)
  std::vector<std::string> scanFiles;   // --import-scan FILE...
  std::string systemId;                 // --system
  std::optional<std::string> owner;     // --owner (also of --init, which needs it)
  std::optional<std::string> location;  // --location
  bool allPackages = false;             // --all-packages
  bool prune = false;                   // --prune
  bool sawOutput = false;               // --output was given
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
