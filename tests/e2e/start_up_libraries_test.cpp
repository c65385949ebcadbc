// The program reaches its menu without the print server's client library: the library is loaded
// when a job first needs a print queue, not at the start.
#include <gtest/gtest.h>

#include <string>

#include "e2e/kovasto_steps.h"
#include "e2e/vterm_session.h"
#include "support/file_bytes.h"
#include "support/print_client.h"

namespace kv::test {
namespace {

TEST(StartUp, TheMenuComesUpWithoutThePrintClientLibrary) {
  const std::string library = printClientLibraryFile();
  if (library.empty()) GTEST_SKIP() << "the library is not installed";
  SessionOptions o;
  o.files["KOVA.CNF"] = configFile("Acme Widgets");
  VtermSession s(o);
  ASSERT_TRUE(atMainMenu(s)) << s.screenText();
  const std::string maps = readWhole("/proc/" + std::to_string(s.pid()) + "/maps");
  ASSERT_FALSE(maps.empty());
  EXPECT_EQ(maps.find(library), std::string::npos) << maps;
}

}  // namespace
}  // namespace kv::test
