// Routed printing to a real print server (a private one, see support/print_server.h): a job
// reaches the printer byte for byte; a stopped queue brings the "not ready" question, where
// "A" prints nothing and "I" prints anyway (the job waits in the queue until it is enabled).
// Also the whole-file printing of the manual, and plain text jobs arriving as UTF-8.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <cups/cups.h>

#include "output/output_fixture.h"
#include "print/output_state.h"
#include "print/output_text.h"
#include "print/print_file.h"
#include "support/print_server.h"

namespace kv::test {
namespace {

struct QueueFixture : OutputFixture {
  QueueFixture() {
    env["KOVASTO_PRINTER1"] = "ready";
    env["KOVASTO_PRINTER2"] = "stopped";
    systemPrinters();
  }
  PrintServer server;
};

TEST(RoutedQueue, JobArrivesByteForByteWithItsControlStrings) {
  QueueFixture h;
  if (!h.server.unavailable().empty()) GTEST_SKIP() << h.server.unavailable();
  ASSERT_TRUE(h.server.started()) << h.server.why();
  {
    print::ReportOutput report(config(1, "\\027E\\027(s16.66H", "\\027E"), 1, "Software list");
    ASSERT_TRUE(report.ok());
    print::ZPUTOUT(0, 2, "SYS-001");
    print::ZPUTOUT(1, 0, "Line \xB3 two");
    print::pageEject();
  }
  EXPECT_EQ(h.server.nextJob(),
            "\x1b"
            "E\x1b(s16.66H  SYS-001\r\nLine \xB3 two\f\x1b"
            "E");
  EXPECT_EQ(print::output().lastWhere.rfind("queue ready, job ", 0), 0u) << print::output().lastWhere;
  EXPECT_NE(h.rowTrimmed(23).find("Output went to queue ready, job "), std::string::npos);
}

TEST(RoutedQueue, PlainTextJobArrivesAsUtf8) {
  QueueFixture h;
  if (!h.server.unavailable().empty()) GTEST_SKIP() << h.server.unavailable();
  ASSERT_TRUE(h.server.started()) << h.server.why();
  {
    print::ReportOutput report(config(1), 2);
    ASSERT_TRUE(report.ok());
    print::ZPUTOUT(0, 0, "Total \xC4 5");
  }
  EXPECT_EQ(h.server.nextJob(), "Total \u2500 5");
}

TEST(RoutedQueue, StoppedQueueAbortPrintsNothingIgnorePrintsAnyway) {
  QueueFixture h;
  if (!h.server.unavailable().empty()) GTEST_SKIP() << h.server.unavailable();
  ASSERT_TRUE(h.server.started()) << h.server.why();
  h.terminal.type("xA");  // try again, then abort
  {
    print::ReportOutput report(config(2), 1);
    EXPECT_FALSE(report.ok());
  }
  EXPECT_EQ(h.seen.size(), 2u);
  // The message line has room for 77 characters of it.
  EXPECT_TRUE(
      h.sawAtWait(std::string("Network printer number2 is not ready. A=Abort, I=Ignore, any other key to try again")
                      .substr(0, 77)));
  EXPECT_TRUE(h.sawAtWait("queue stopped is stopped"));
  EXPECT_EQ(h.server.jobsIn("stopped"), 0);
  EXPECT_FALSE(print::output().capture);

  h.terminal.type("I");
  {
    print::ReportOutput report(config(2), 1);
    ASSERT_TRUE(report.ok());
    print::ZPUTOUT(0, 0, "printed anyway");
  }
  EXPECT_EQ(h.server.jobsIn("stopped"), 1);
  ASSERT_TRUE(h.server.resume("stopped"));
  EXPECT_EQ(h.server.nextJob(), "printed anyway");
}

// A queue that does not exist and a print server that does not answer: the readiness question
// and the job's failure name the one or the other (the server's own last error says "No such
// file or directory" for both). The failure's box stays until a key, and the message line keeps
// it afterwards.
TEST(RoutedQueue, AMissingQueueAndASilentServerAreToldApartByTheJob) {
  QueueFixture h;
  if (!h.server.unavailable().empty()) GTEST_SKIP() << h.server.unavailable();
  ASSERT_TRUE(h.server.started()) << h.server.why();
  TempFolder elsewhere;
  const std::string silent = (elsewhere.path() / "no.sock").string();
  struct Case {
    const char* name;
    bool serverAnswers;
    std::string why;
  } const cases[] = {
      {"missing queue", true, "queue nosuch does not exist"},
      {"silent server", false, "the print server " + silent + " does not answer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    h.env["KOVASTO_PRINTER3"] = "nosuch";
    h.seen.clear();
    if (!c.serverAnswers) cupsSetServer(silent.c_str());
    h.terminal.type("I");  // prints anyway
    h.terminal.type("x");  // acknowledges the failure
    {
      print::ReportOutput report(config(3), 1);
      ASSERT_TRUE(report.ok());
      print::ZPUTOUT(0, 0, "lost");
    }
    if (!c.serverAnswers) cupsSetServer(h.server.socketPath().c_str());
    EXPECT_TRUE(h.sawAtWait(c.why));
    EXPECT_TRUE(h.sawAtWait("Printing stopped: " + c.why.substr(0, c.why.find(' '))));  // the box, while it waited
    EXPECT_TRUE(print::output().lastWhere.empty());
    EXPECT_EQ(print::output().failure, c.why);
    EXPECT_EQ(h.rowTrimmed(23), ("  Printing stopped: " + c.why).substr(0, 79));
  }
}

TEST(PrintFile, WholeFileGoesUnchangedToTheLocalPrinter) {
  QueueFixture h;
  if (!h.server.unavailable().empty()) GTEST_SKIP() << h.server.unavailable();
  ASSERT_TRUE(h.server.started()) << h.server.why();
  h.env["KOVASTO_PRINTER"] = "ready";
  const std::string manual =
      "KOVASTO MANUAL\r\n\x1b"
      "E\xC9\xCD\xBB\r\n\f";
  std::ofstream("MANUAL.TXT", std::ios::binary) << manual;
  EXPECT_TRUE(print::printFileUnchanged("MANUAL.TXT"));
  EXPECT_EQ(h.server.nextJob(), manual);
  EXPECT_FALSE(print::printFileUnchanged("MISSING.TXT"));
}

}  // namespace
}  // namespace kv::test
