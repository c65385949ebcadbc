/*
 * Turns the words of the command line into one CliOptions value, or into one message saying why
 * they do not fit together, and holds the help text. parseOptions works in two stages: a
 * getopt_long loop collects values and notes which options were given, with setCommand admitting a
 * single command; then, with the command known, it checks that each option belongs to it and hands
 * the remaining words to their places. The first problem ends the parsing. The loop works through
 * getopt's global variables (optind, optarg, opterr), so two parses must not run at the same time.
 */
#include "cli/cli_options.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <string_view>

namespace kv::cli {

namespace {

// Values of getopt_long for the long-only options.
enum OptionId {
  // The three options with a short form use their letter as value, so -h and --help reach the same
  // case. The long-only ones count up from 1000, beyond any character getopt_long can return.
  kHelp = 'h',
  kVersion = 'V',
  kData = 1000,
  kCheck,
  kExport,
  kImport,
  kOutput,
  kAddCodes,
  kWait,
  kReport,
  kListReports,
  kTotals,
  kQuiet = 'q',
  // Needs its own start: without one, counting would go on from 'q' and give kFormat the value
  // 'r', in the range of the short letters.
  kFormat = 1100,
  kDescribe,
  kBom,
  kInit,
  kOwner,
  kReindex,
  kRepair,
  kBackup,
  kDiscover,
  kImportScan,
  kSystem,
  kLocation,
  kAllPackages,
  kPrune,
  kDryRun,
  kKey,
  kSkipDuplicates,
  kDelimiter,
  kEncoding
};

// With a null flag pointer getopt_long returns the last member of the row, which is the OptionId.
// The row of zeros ends the table and must stay last. getopt_long also accepts an unambiguous
// beginning of a name, so a new option can make an abbreviation ambiguous that worked before:
// --desc is --describe only while no other name begins that way.
const option kOptions[] = {
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {"data", required_argument, nullptr, kData},
    {"check", no_argument, nullptr, kCheck},
    {"export", required_argument, nullptr, kExport},
    {"import", required_argument, nullptr, kImport},
    {"output", required_argument, nullptr, kOutput},
    {"add-codes", no_argument, nullptr, kAddCodes},
    {"wait", required_argument, nullptr, kWait},
    {"report", required_argument, nullptr, kReport},
    {"list-reports", no_argument, nullptr, kListReports},
    {"totals", required_argument, nullptr, kTotals},
    {"quiet", no_argument, nullptr, kQuiet},
    {"format", required_argument, nullptr, kFormat},
    {"describe", required_argument, nullptr, kDescribe},
    {"bom", no_argument, nullptr, kBom},
    {"init", no_argument, nullptr, kInit},
    {"owner", required_argument, nullptr, kOwner},
    {"reindex", no_argument, nullptr, kReindex},
    {"repair", no_argument, nullptr, kRepair},
    {"backup", required_argument, nullptr, kBackup},
    {"discover", no_argument, nullptr, kDiscover},
    {"import-scan", required_argument, nullptr, kImportScan},
    {"system", required_argument, nullptr, kSystem},
    {"location", required_argument, nullptr, kLocation},
    {"all-packages", no_argument, nullptr, kAllPackages},
    {"prune", no_argument, nullptr, kPrune},
    {"dry-run", no_argument, nullptr, kDryRun},
    {"key", required_argument, nullptr, kKey},
    {"skip-duplicates", no_argument, nullptr, kSkipDuplicates},
    {"delimiter", required_argument, nullptr, kDelimiter},
    {"encoding", required_argument, nullptr, kEncoding},
    {nullptr, 0, nullptr, 0},
};

// These names go into messages for the user and are kept by hand, so they must match the spelling
// in kOptions. A new command without a case here would be called "the screens".
const char* commandName(Command c) {
  switch (c) {
    case Command::Help: return "--help";
    case Command::Version: return "--version";
    case Command::Check: return "--check";
    case Command::Export: return "--export";
    case Command::Import: return "--import";
    case Command::Report: return "--report";
    case Command::ListReports: return "--list-reports";
    case Command::Describe: return "--describe";
    case Command::Init: return "--init";
    case Command::Reindex: return "--reindex";
    case Command::Repair: return "--repair";
    case Command::Backup: return "--backup";
    case Command::Discover: return "--discover";
    case Command::ImportScan: return "--import-scan";
    default: return "the screens";
  }
}

// Screens counts as "no command chosen yet", so the first command is taken and a different second
// one is refused: --check --repair fails with both names in the message. The same command twice is
// accepted, and the caller then stores the later argument, so --export A --export B exports B.
bool setCommand(CliOptions* o, Command c, std::string* error) {
  if (o->command != Command::Screens && o->command != c) {
    *error = std::string("options ") + commandName(o->command) + " and " + commandName(c) + " cannot be combined";
    return false;
  }
  o->command = c;
  return true;
}

// The option as the user typed it, for messages ("--output", "-x").
std::string typedOption(char** argv, int index) {
  // After a long option optind already points past its word, so the word itself is at index - 1.
  // The cut at '=' keeps a value out of the message: --colour=red is reported as --colour.
  std::string_view arg = index > 0 ? argv[index - 1] : "";
  return std::string(arg.substr(0, arg.find('=')));
}

}  // namespace

// Looks only at the first character of each word after the program name. An empty word is no
// option, as its first character is the terminating zero; a lone "-" counts as one.
bool hasOptions(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (argv[i][0] == '-') return true;
  return false;
}

// Returns false with *error set at the first problem, and *out is then left as it was.
bool parseOptions(int argc, char** argv, CliOptions* out, std::string* error) {
  CliOptions o;
  // These flags record that an option was given, which its value cannot tell: --wait 60 or
  // --format text may equal the default and must still be refused where the option does not
  // belong.
  bool sawOutput = false, sawAddCodes = false, sawWait = false, sawTotals = false, sawFormat = false, sawOwner = false;
  bool sawAllPackages = false, sawDryRun = false;
  const char* sawScanOption = nullptr;  // an option of the recording of scans
  const char* importOnly = nullptr;     // the last option given that belongs to --import alone
  opterr = 0;                           // our own messages, in our own words
  optind = 0;                           // a fresh scan (also when called again, as tests do)
  for (;;) {
    int index = 0;
    // The leading ':' makes getopt_long return ':' for a missing argument and '?' for an unknown
    // option. Without it both would come back as '?' and the message "needs an argument" would
    // never appear.
    int c = getopt_long(argc, argv, ":hVq", kOptions, &index);
    // -1 comes at the end of the options and also at a "--" word; whatever follows "--" is a plain
    // word even when it begins with a dash.
    if (c == -1) break;
    switch (c) {
      case kHelp:
        if (!setCommand(&o, Command::Help, error)) return false;
        break;
      case kVersion:
        if (!setCommand(&o, Command::Version, error)) return false;
        break;
      case kCheck:
        if (!setCommand(&o, Command::Check, error)) return false;
        break;
      case kData: o.dataFolder = optarg; break;
      case kExport:
        if (!setCommand(&o, Command::Export, error)) return false;
        o.table = optarg;
        break;
      case kImport:
        if (!setCommand(&o, Command::Import, error)) return false;
        o.table = optarg;  // the file is the word after it, found among the words below
        break;
      case kReport:
        if (!setCommand(&o, Command::Report, error)) return false;
        o.title = optarg;
        break;
      case kListReports:
        if (!setCommand(&o, Command::ListReports, error)) return false;
        break;
      case kTotals: {
        const std::string_view v = optarg;
        if (v != "1" && v != "2" && v != "3") {
          *error = "option --totals needs 1 (detail and totals), 2 (subtotals) or 3 (totals only), not \"" +
                   std::string(v) + "\"";
          return false;
        }
        // Just the three strings "1", "2" and "3" get here, so the digit's distance from '0' is
        // the number itself: '2' - '0' is 2.
        o.totals = v[0] - '0';
        sawTotals = true;
        break;
      }
      case kDescribe:
        if (!setCommand(&o, Command::Describe, error)) return false;
        o.table = optarg;
        break;
      case kInit:
        if (!setCommand(&o, Command::Init, error)) return false;
        break;
      case kReindex:
        if (!setCommand(&o, Command::Reindex, error)) return false;
        break;
      case kRepair:
        if (!setCommand(&o, Command::Repair, error)) return false;
        break;
      case kBackup:
        if (!setCommand(&o, Command::Backup, error)) return false;
        o.backupFolder = optarg;
        break;
      case kOwner:
        o.owner = optarg;
        sawOwner = true;
        break;
      case kQuiet: o.quiet = true; break;
      case kBom: o.bom = true; break;
      case kFormat: {
        const std::string_view v = optarg;
        if (v != "text" && v != "json") {
          *error = "option --format needs text or json, not \"" + std::string(v) + "\"";
          return false;
        }
        o.format = v == "json" ? Format::Json : Format::Text;
        sawFormat = true;
        break;
      }
      case kOutput:
        o.outputFile = optarg;
        sawOutput = true;
        break;
      case kDiscover:
        if (!setCommand(&o, Command::Discover, error)) return false;
        break;
      case kImportScan:
        if (!setCommand(&o, Command::ImportScan, error)) return false;
        // Adds instead of replacing, so the option may be repeated. The loose words follow after
        // the loop: --import-scan a b --import-scan c gives the order a, c, b.
        o.scanFiles.push_back(optarg);  // more files are the words after it, found below
        break;
      case kSystem:
        o.systemId = optarg;
        // A later scan option overwrites this name, so a message names the last of --system,
        // --location and --prune that was given.
        sawScanOption = "--system";
        break;
      case kLocation:
        o.location = optarg;
        sawScanOption = "--location";
        break;
      case kPrune:
        o.prune = true;
        sawScanOption = "--prune";
        break;
      case kDryRun:
        o.dryRun = true;
        sawDryRun = true;
        break;
      case kAllPackages:
        o.allPackages = true;
        sawAllPackages = true;
        break;
      case kAddCodes:
        o.addCodes = true;
        sawAddCodes = true;
        break;
      case kSkipDuplicates:
        o.skipDuplicates = true;
        importOnly = "--skip-duplicates";
        break;
      case kKey: {
        // A second --key replaces the list of the first instead of adding to it.
        o.key.clear();
        const std::string_view v = optarg;
        // The bound is <= so that a comma at the end still gives one more, empty name, which is
        // refused. "A," has size 2: the first pass takes "A" and sets at to 2, the second finds ""
        // and fails. For "A" alone at becomes 2, beyond size 1, and the loop ends.
        for (std::size_t at = 0; at <= v.size();) {
          // find gives npos when no comma is left; min turns that into the end of the text, so the
          // last name needs no case of its own.
          std::size_t comma = std::min(v.find(',', at), v.size());
          std::string_view name = v.substr(at, comma - at);
          while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
          while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
          if (name.empty()) {
            *error = "option --key needs field names separated by commas, not \"" + std::string(v) + "\"";
            return false;
          }
          o.key.emplace_back(name);
          at = comma + 1;
        }
        importOnly = "--key";
        break;
      }
      case kDelimiter: {
        const std::string_view v = optarg;
        // Accepts the two characters backslash and t, as a shell passes them on, or any single
        // byte, a real tab included. An empty or longer argument becomes '\0', which the next test
        // refuses.
        const char c = v == "\\t" ? '\t' : v.size() == 1 ? v[0] : '\0';
        // A quote or a line end would clash with the quoting and the row ends of CSV. Bytes from
        // 0x80 up are refused because in UTF-8 they are only parts of a character.
        if (c == '\0' || c == '"' || c == '\r' || c == '\n' || static_cast<unsigned char>(c) >= 0x80) {
          *error = "option --delimiter needs one character (a comma, a semicolon, \\t for a tab), not \"" +
                   std::string(v) + "\"";
          return false;
        }
        o.delimiter = c;
        importOnly = "--delimiter";
        break;
      }
      case kEncoding:
        o.encoding = optarg;
        importOnly = "--encoding";
        break;
      case kWait: {
        std::string_view v = optarg;
        // from_chars takes no leading space or plus sign and stops at the first character that is
        // no digit, so p must have reached the end: "10s" stops at the s and is refused. A number
        // too large for the type sets ec, and "-5" parses but fails the test for a negative value.
        // 0 is allowed.
        auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), o.waitSeconds);
        if (ec != std::errc() || p != v.data() + v.size() || o.waitSeconds < 0) {
          *error = "option --wait needs a number of seconds, not \"" + std::string(v) + "\"";
          return false;
        }
        sawWait = true;
        break;
      }
      case ':': *error = "option " + typedOption(argv, optind) + " needs an argument"; return false;
      default: *error = "unknown option " + typedOption(argv, optind); return false;
    }
  }
  // What is left are the words that are no options (getopt_long moved them to the end): the CSV
  // file of --import, or the screens' command-line words.
  for (int i = optind; i < argc; ++i) o.words.push_back(argv[i]);

  // The checks wait until the loop is over because options may come in any order: --output F
  // --export T is as good as --export T --output F.
  const bool exporting = o.command == Command::Export;
  const bool importing = o.command == Command::Import;
  const bool reporting = o.command == Command::Report;
  const bool discovering = o.command == Command::Discover;
  const bool scanning = discovering || o.command == Command::ImportScan;
  // Kept in the result because --discover does two different things: with --output it only writes
  // the scan, without it the scan is recorded in the inventory.
  o.sawOutput = sawOutput;
  if (sawOutput && !exporting && !reporting && !discovering) {
    *error = "option --output belongs to --export, --report and --discover";
    return false;
  }
  // --owner names the owner of a new inventory, or the person responsible for a scanned system.
  if (sawOwner && scanning && !sawScanOption) sawScanOption = "--owner";
  // --dry-run belongs to the import and to the recording of scans.
  if (sawDryRun && scanning && !sawScanOption) sawScanOption = "--dry-run";
  // While scanning, --dry-run has just been counted as a scan option, so the test below refuses it
  // together with --discover --output. Here it is refused for every command that neither scans nor
  // imports.
  if (sawDryRun && !scanning && !importing) {
    *error = "option --dry-run belongs to --import, --discover and --import-scan";
    return false;
  }
  // --owner cannot cause this message, as it becomes a scan option only while scanning; with
  // --init it stays valid.
  if (sawScanOption && !scanning) {
    *error = std::string("option ") + sawScanOption + " belongs to --discover and --import-scan";
    return false;
  }
  // With --output nothing is recorded, so an option that shapes the recording would have no
  // effect; it is refused rather than ignored.
  if (sawScanOption && discovering && sawOutput) {
    *error = std::string("option ") + sawScanOption + " records a scan; --discover --output only writes it";
    return false;
  }
  if (sawAllPackages && !discovering) {
    *error = "option --all-packages belongs to --discover";
    return false;
  }
  if (o.command == Command::ImportScan) {
    // The loose words join the files given as option arguments. They are then cleared, or the test
    // for unexpected words further down would refuse them.
    for (const std::string& w : o.words) o.scanFiles.push_back(w);
    o.words.clear();
  }
  if (sawTotals && !reporting) {
    *error = "option --totals belongs to --report";
    return false;
  }
  // npos means that no character other than a space was found, so an empty title and one of spaces
  // alone are both refused.
  if (reporting && o.title.find_first_not_of(' ') == std::string::npos) {
    *error = "option --report needs the title of a stored report";
    return false;
  }
  if (importOnly && !importing) {
    *error = std::string("option ") + importOnly + " belongs to --import";
    return false;
  }
  // Both options have passed the --import test above, so this concerns imports only.
  if (o.skipDuplicates && !o.key.empty()) {
    *error = "options --key and --skip-duplicates cannot be combined (with --key an equal row changes nothing)";
    return false;
  }
  if (sawAddCodes && !importing) {
    *error = "option --add-codes belongs to --import";
    return false;
  }
  // --help and --version accept both options without effect. When both are given to the screens,
  // the message names --wait.
  if ((sawWait || o.quiet) && o.command == Command::Screens) {
    *error = std::string("option ") + (sawWait ? "--wait" : "--quiet") + " belongs to the commands, not to the screens";
    return false;
  }
  const bool formatted =
      o.command == Command::Check || o.command == Command::ListReports || exporting || o.command == Command::Describe;
  if (sawFormat && !formatted) {
    *error = "option --format belongs to --check, --list-reports, --export and --describe";
    return false;
  }
  // The mark is refused with --format json even for an export, as it goes before CSV only.
  if (o.bom && (!exporting || o.format == Format::Json)) {
    *error = "option --bom belongs to --export in CSV";
    return false;
  }
  if (sawOwner && o.command != Command::Init && !scanning) {
    *error = "option --owner belongs to --init, --discover and --import-scan";
    return false;
  }
  // The test for a missing owner must come first, as the second half reads the value. --owner ""
  // and a name of spaces count as missing too.
  if (o.command == Command::Init && (!o.owner || o.owner->find_first_not_of(' ') == std::string::npos)) {
    *error = "option --init needs the owner's name: --init --owner \"NAME\"";
    return false;
  }
  if (o.command == Command::Backup && o.backupFolder.empty()) {
    *error = "option --backup needs the folder to write the copy into";
    return false;
  }
  // Takes one word only. In --reindex A B the table is A, and B stays behind to be refused as
  // unexpected; without a word the table name is left unset and every table is meant.
  if (o.command == Command::Reindex && !o.words.empty()) {
    o.table = o.words.front();  // --reindex [TABLE]: the word after it, when there is one
    o.words.erase(o.words.begin());
  }
  if (importing) {
    // The table came as the argument of --import, so the first loose word is the file. A lone "-"
    // arrives here as well, since getopt_long does not treat it as an option.
    if (o.words.empty()) {
      *error = "option --import needs a table and a CSV file: --import TABLE FILE";
      return false;
    }
    o.inputFile = o.words.front();
    o.words.erase(o.words.begin());
  }
  // Must stay behind the branches that take words for --import-scan, --reindex and --import:
  // whatever is still in the list here belongs to nobody.
  if (o.command != Command::Screens && !o.words.empty()) {
    *error = std::string("unexpected word \"") + o.words.front() + "\" after " + commandName(o.command);
    return false;
  }
  // Only the screens can still have words at this point. The caller hands on just the first two,
  // so a third would be lost without a message.
  if (o.words.size() > 2) {
    *error = "the screens take at most two words (U, and a word beginning with M)";
    return false;
  }
  *out = std::move(o);
  return true;
}

// One literal, joined from adjacent pieces, so each line needs its own \n. The option names,
// defaults and accepted values are written out by hand and nothing derives them from kOptions or
// parseOptions; a change there needs the same change here. The double backslash prints as a single
// one.
std::string usageText() {
  return "Usage: kovasto [--data FOLDER] [U] [M...]\n"
         "       kovasto [--data FOLDER] COMMAND\n"
         "\n"
         "Without a command kovasto starts the full-screen inventory in the current folder (or\n"
         "FOLDER). U forces the creation and upgrade of the data files; a word beginning with M\n"
         "forces monochrome display.\n"
         "\n"
         "Commands:\n"
         "  --check                  check every table, memo and index file (read-only)\n"
         "  --export TABLE           write the live records of TABLE as CSV\n"
         "      --output FILE        to FILE instead of standard output (- standard output)\n"
         "  --import TABLE FILE      add the rows of the CSV file FILE to TABLE, all or none\n"
         "      --add-codes          add type codes and vendors that are not on file\n"
         "      --key FIELD[,FIELD]  update the records that match on these fields, add the others\n"
         "      --skip-duplicates    leave out rows equal to a record on file (told otherwise)\n"
         "      --dry-run            check and tell what the import would do, write nothing\n"
         "      --delimiter C        the field delimiter of FILE (default ','; \\t for a tab)\n"
         "      --encoding NAME      the character set of FILE (default UTF-8; Windows-1252, Latin-1)\n"
         "                           (FILE - reads standard input)\n"
         "  --report TITLE           print the stored report TITLE where its configuration prints\n"
         "      --output FILE        to FILE instead (.csv, .pdf, anything else plain text;\n"
         "                           - plain text on standard output)\n"
         "      --totals 1|2|3       detail and totals (1, the default), subtotals, totals only\n"
         "  --list-reports           list the stored reports with their tables and configurations\n"
         "  --describe TABLE         list the fields (type, width, decimals) and indexes of TABLE\n"
         "  --init                   create a new inventory in the folder (it may not exist yet)\n"
         "      --owner NAME         the owner's name printed in every report title (needed)\n"
         "  --reindex [TABLE]        rebuild the index files of TABLE, or of every table\n"
         "  --repair                 Reorganize/Sort: recover records the header count left out,\n"
         "                           remove deleted records, rebuild every index file\n"
         "  --backup FOLDER          copy every table, memo and index file into the new FOLDER,\n"
         "                           as one consistent copy taken while other stations work\n"
         "  --discover               scan this host and record it in the inventory\n"
         "      --output FILE|-      write the scan as JSON instead (- standard output)\n"
         "      --all-packages       every package, libraries too (default: those installed on purpose)\n"
         "  --import-scan FILE...    record scans made elsewhere (files, folders of .json, - standard input)\n"
         "    recording a scan (--discover, --import-scan):\n"
         "      --system ID          the system number (default: the host name in capitals)\n"
         "      --owner NAME         the person responsible for the system\n"
         "      --location TEXT      the first address line\n"
         "      --prune              delete the records the scan no longer finds\n"
         "      --dry-run            show the summary, write nothing\n"
         "  --help                   show this text\n"
         "  --version                show the version\n"
         "\n"
         "Options:\n"
         "  --data FOLDER            the folder that holds the inventory (default: current)\n"
         "  --wait SECONDS           how long to wait for other stations (default 60)\n"
         "  --format text|json       --check, --list-reports, --export and --describe as text\n"
         "                           (the default) or JSON Lines, one object a line\n"
         "  --bom                    --export: a UTF-8 byte-order mark before the CSV\n"
         "  -q, --quiet              leave out the lines that only say a command succeeded\n"
         "\n"
         "Data goes to standard output, messages to standard error.\n"
         "Exit status: 0 done; 1 the data or the input is wrong (problems found, an import\n"
         "refused, a damaged table); 2 the command could not run (wrong use, no inventory in\n"
         "the folder, a table held by another station past --wait, a file that cannot be read\n"
         "or written).\n";
}

}  // namespace kv::cli
