// The manual page renders without a warning and describes every option --help names (read from
// the built program, so that an option added later is looked for too); the bash completion
// offers every table of the catalogue.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "store/catalogue.h"
#include "support/cli_run.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

const std::string kSource = KOVASTO_SOURCE_DIR;

struct Shell {
  int status = -1;
  std::string out;
};

// Runs a shell command line and takes its standard output.
Shell run(const std::string& command) {
  Shell r;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return r;
  char buf[4096];
  for (std::size_t got; (got = std::fread(buf, 1, sizeof buf, pipe)) > 0;) r.out.append(buf, got);
  const int status = ::pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(ManPage, RendersAndNamesEveryOptionOfTheHelp) {
  if (run("command -v man").status != 0) GTEST_SKIP() << "man is not installed";
  TempDir dir;
  // Rendered for an 80-column terminal in plain ASCII; the formatter's warnings go to a file.
  const Shell page = run("MANWIDTH=80 LC_ALL=C MAN_KEEP_FORMATTING= man --warnings -l '" + kSource +
                         "/man/kovasto.1' 2>'" + dir.file("warnings") + "'");
  ASSERT_EQ(page.status, 0) << readWhole(dir.file("warnings"));
  EXPECT_EQ(readWhole(dir.file("warnings")), "");
  for (const char* section :
       {"NAME", "SYNOPSIS", "DESCRIPTION", "COMMANDS", "OPTIONS", "EXIT STATUS", "ENVIRONMENT", "FILES", "EXAMPLES"})
    EXPECT_NE(page.out.find("\n" + std::string(section) + "\n"), std::string::npos) << section;
  std::istringstream lines(page.out);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;

  const RunResult help = runKovasto({"--help"});
  ASSERT_EQ(help.status, 0);
  std::set<std::string> options;
  const std::regex option(R"((^|[\s,\[])(--[a-z][a-z-]*|-[a-zA-Z])\b)");
  for (auto it = std::sregex_iterator(help.out.begin(), help.out.end(), option); it != std::sregex_iterator(); ++it)
    options.insert((*it)[2]);
  EXPECT_TRUE(options.count("--check") && options.count("-q")) << help.out;
  for (const std::string& o : options) {
    // As a word of its own: followed by a blank, a comma, a bracket or the end of its line.
    const std::regex named("(^|[\\s,\\[])" + o + "([\\s,\\]]|$)");
    EXPECT_TRUE(std::regex_search(page.out, named)) << o << " is not in the manual page";
  }
}

TEST(ManPage, TheCompletionOffersEveryTable) {
  std::ifstream in(kSource + "/completion/kovasto.bash");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::smatch m;
  ASSERT_TRUE(std::regex_search(text, m, std::regex("_kovasto_tables=\"([a-z ]*)\"")));
  std::set<std::string> offered;
  std::istringstream words(m[1].str());
  for (std::string w; words >> w;) offered.insert(w);
  std::set<std::string> tables;
  for (const store::TableDef& t : store::catalogue()) tables.insert(t.name);
  EXPECT_EQ(offered, tables);
  EXPECT_EQ(run("bash -n '" + kSource + "/completion/kovasto.bash'").status, 0);
}

}  // namespace
}  // namespace kv::test
