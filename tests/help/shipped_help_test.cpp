// The help data built beside the program: every help id the program waits with has a text,
// every screen a topic whose page has a text, and the manual keeps its layout.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "platform/file.h"
#include "screen/draw.h"
#include "support/file_bytes.h"
#include "table/engine.h"

namespace kv::help {
namespace {

using kv::test::readWhole;

const std::filesystem::path kBuilt = std::filesystem::path(KOVASTO_BINARY).parent_path();
const std::filesystem::path kSources = std::filesystem::path(KOVASTO_SOURCE_DIR) / "src";

// Every match of the pattern's first group in the program's sources.
std::set<std::string> inSources(const std::regex& pattern) {
  std::set<std::string> found;
  for (const auto& e : std::filesystem::recursive_directory_iterator(kSources)) {
    if (!e.is_regular_file()) continue;
    const std::string text = readWhole(e.path());
    for (auto m = std::sregex_iterator(text.begin(), text.end(), pattern); m != std::sregex_iterator(); ++m)
      found.insert((*m)[1]);
  }
  return found;
}

// The trimmed values of two fields of every record of a built table.
std::map<std::string, std::string> tableOf(const std::string& name, const char* key, const char* value) {
  table::Engine e(platform::posixFileSystem());
  table::WorkArea* a = nullptr;
  const table::Status s = e.open((kBuilt / name).string(), {}, &a);
  EXPECT_TRUE(s) << s.message();
  std::map<std::string, std::string> out;
  if (!s) return out;
  for (table::Status m = a->goTop(); m && !a->eof(); m = a->skip(1))
    out[screen::trimRight(a->value(key).text())] = screen::trimRight(a->value(value).text());
  return out;
}

TEST(ShippedHelp, TablesAreBuiltInSmallLetters) {
  for (const char* name : {"kovahelp.dbf", "kovahelp.dbt", "kovaht.dbf", "kovaht.dbt"})
    EXPECT_TRUE(std::filesystem::is_regular_file(kBuilt / name)) << name;
}

TEST(ShippedHelp, EveryHelpIdTheProgramWaitsWithHasAText) {
  std::set<std::string> ids = inSources(std::regex("\"([A-Z0-9_]+\\.(HLP|LIB))\""));
  ids.insert("NO HELP HERE");
  // The printer and options forms' ids, for the screens built with the printing routines.
  for (const char* id : {"PCNO.HLP", "PRNNAME.HLP", "PRNTERN.HLP", "PRNRESET.HLP", "PRNLEV1.HLP", "PRNW1.HLP",
                         "PRNLEN1.HLP", "PRNLEV2.HLP", "PRNW2.HLP", "PRNLEN2.HLP", "PRNLEV3.HLP", "PRNW3.HLP",
                         "PRNLEN3.HLP", "Z_NAME.HLP", "Z_ADDR.HLP", "Z_CITY.HLP", "Z_PHONE.HLP", "OPTIONS.HLP"})
    ids.insert(id);
  ASSERT_GT(ids.size(), 60u);
  const auto texts = tableOf("kovahelp", "ID", "HSCREEN");
  for (const std::string& id : ids) {
    auto it = texts.find(id);
    ASSERT_NE(it, texts.end()) << id << " has no help text";
    EXPECT_GT(it->second.size(), 20u) << id;
  }
}

TEST(ShippedHelp, EveryScreenHasATopicWithAPage) {
  std::set<std::string> screens = inSources(std::regex("OwnerScope owner\\(\"([A-Z]+)\"\\)"));
  for (const std::string& s : inSources(std::regex("\\.(?:browse|editor) = \"([A-Z]+)\""))) screens.insert(s);
  for (const std::string& s : inSources(std::regex("\"[a-z]+\", \"[a-z0-9]+\", \"[A-Z]+\", \"([A-Z]+)\", \"([A-Z]+)\"")))
    screens.insert(s);
  for (const char* s : {"KOVA", "ETYPES", "EHTYPE", "FSORT", "ZCOLOR", "MAN", "AD_HTOP", "OPTION", "SETPRN", "PRNLIST"})
    screens.insert(s);
  const auto topics = tableOf("kovaht", "HELPPROC", "HELPFILE");
  const auto texts = tableOf("kovahelp", "ID", "HSCREEN");
  for (const std::string& s : screens) {
    auto it = topics.find(s);
    ASSERT_NE(it, topics.end()) << s << " has no topic";
    EXPECT_TRUE(texts.count(it->second)) << s << ": its topic's help id " << it->second << " has no text";
  }
}

TEST(ShippedHelp, TheManualHasShortCrLfLinesAndPages) {
  const std::string manual = readWhole(kBuilt / "MANUAL.TXT");
  ASSERT_GT(manual.size(), 10'000u);
  EXPECT_GT(std::count(manual.begin(), manual.end(), '\f'), 10);
  std::size_t at = 0;
  while (at < manual.size()) {
    const std::size_t cr = manual.find('\r', at);
    ASSERT_NE(cr, std::string::npos) << "a last line without CR LF";
    ASSERT_EQ(manual[cr + 1], '\n');
    std::string line = manual.substr(at, cr - at);
    std::erase(line, '\f');
    EXPECT_LE(line.size(), 80u) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos);
    at = cr + 2;
  }
}

}  // namespace
}  // namespace kv::help
