// Routed printing: the screen report, starting a job on the local and a network printer, the
// readiness question and its keys, the network job, and jobs that end well or fail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "print/output_state.h"
#include "print/output_text.h"
#include "print/spooling.h"
#include "screen/dialog_fixture.h"
#include "screen/runtime.h"
#include "screen/settings.h"

namespace kv::print {
namespace {

using values::Value;

// The message text starts at column 2 of row 23 and is 77 columns wide. Callers compare it with a
// text padded to 77, so leftovers of a longer earlier message make the comparison fail.
std::string messageAt(const platform::ScreenBuffer& b) { return b.rowText(23).substr(2, 77); }

TEST(ScreenReport, PutsBackTheScreenCellForCellAndLeavesThePrinterAlone) {
  test::DialogRuntime h;
  // Each row gets its own letter and its own attribute, from 'A' with 1 on row 0 to 'Y' with 25 on
  // row 24, so a cell put back on the wrong row or in the wrong colour shows up.
  for (int r = 0; r < 25; ++r)
    screen::sayAttr(r, 0, std::string(80, static_cast<char>('A' + r)), static_cast<std::uint8_t>(r + 1));
  // A copy by value, taken before the report starts, because the live buffer is about to be
  // overwritten.
  const platform::ScreenBuffer before = h.screen.console.screen();
  EXPECT_TRUE(ZREPORTS(9));
  EXPECT_EQ(h.rowTrimmed(3), "");
  EXPECT_EQ(screen::buffer().cursorRow(), 0);
  printLine("report line");
  ZPUTOUT(5, 5, "positioned");
  EXPECT_TRUE(ZREPORTS());
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) ASSERT_EQ(h.screen.console.screen().at(r, c), before.at(r, c)) << r << "," << c;
  // The log would also hold a readiness query, so an empty log shows that the printer was not even
  // asked.
  EXPECT_TRUE(h.printer.log.empty());
  // A second end is ZSPOOLOFF in the idle state: nothing changes.
  EXPECT_TRUE(ZREPORTS());
  EXPECT_EQ(h.row(23), before.rowText(23));
  EXPECT_TRUE(h.printer.jobs.empty());
}

TEST(RoutedPrinting, NetworkPrinterGetsItsServerPrinterBeforeTheReadyTest) {
  test::DialogRuntime h;
  EXPECT_TRUE(ZSPOOLON(3));
  EXPECT_EQ(output().network.printer, 3);
  // The one entry names queue3, so the printer number was already set when readiness was asked.
  EXPECT_EQ(h.printer.log, (std::vector<std::string>{"ready queue3"}));
  EXPECT_EQ(messageAt(h.screen.console.screen()), screen::padRight("Printing report. Please wait...", 77));
  EXPECT_TRUE(h.seen.empty());  // no question was asked
  EXPECT_EQ(outputDevice(), Device::Printer);
  EXPECT_TRUE(screen::ZWINSTATIC(screen::slot::Printing).logical());
  EXPECT_TRUE(output().printerEcho);
  EXPECT_FALSE(output().consoleEcho);
  printLine("a line");
  ZSPOOLOFF();
  ASSERT_EQ(h.printer.jobs.size(), 1u);
  EXPECT_EQ(h.printer.jobs[0].where.name, "queue3");
  // printLine puts the line end before its text, so even the first line of a job begins with CR
  // LF.
  EXPECT_EQ(h.printer.jobs[0].bytes, "\r\na line");
  EXPECT_TRUE(h.printer.jobs[0].finished);
  EXPECT_EQ(h.printer.jobs[0].options.copies, 1);
  EXPECT_FALSE(h.printer.jobs[0].options.banner);
  EXPECT_FALSE(screen::ZWINSTATIC(screen::slot::Printing).logical());
  EXPECT_EQ(outputDevice(), Device::Screen);
  EXPECT_FALSE(output().capture);
  EXPECT_EQ(messageAt(h.screen.console.screen()), screen::padRight("Output went to queue queue3, job 1", 77));
}

TEST(RoutedPrinting, LocalPrinterCallsNoNetworkService) {
  test::DialogRuntime h;
  // Copied first, so that the comparison after the start covers every compared field of the
  // network job, not just the printer number.
  const NetworkJob before = output().network;
  EXPECT_TRUE(ZREPORTS(0));
  EXPECT_EQ(output().network, before);
  EXPECT_FALSE(output().capture);
  EXPECT_EQ(messageAt(h.screen.console.screen()), screen::padRight("Press any key to abort report", 77));
  EXPECT_EQ(outputDevice(), Device::Printer);
  ZPUTOUT(0, 3, "x");
  EXPECT_TRUE(ZREPORTS());
  // Row 0 needs no line ends and column 3 becomes three blanks, so the job is four bytes long.
  EXPECT_EQ(h.printer.lastPrinted(), "   x");
  EXPECT_EQ(h.printer.jobs[0].where.name, "local");
}

TEST(ReadinessLoop, MessagesAndKeys) {
  struct Case {
    int printer;
    std::string keys;
    bool started;
    int questions;
  };
  const std::vector<Case> cases = {
      {0, "A", false, 1}, {0, "a", false, 1}, {2, "xI", true, 2}, {2, "i", true, 1}, {0, "\rI", true, 2},
  };
  for (const Case& c : cases) {
    test::DialogRuntime h;
    // Two problems match the longest cases, which ask twice.
    h.printer.problems = {"queue local is stopped", "queue local is stopped"};
    h.terminal.type(c.keys);
    EXPECT_EQ(ZSPOOLON(c.printer), c.started) << c.keys;
    ASSERT_EQ(static_cast<int>(h.seen.size()), c.questions) << c.keys;
    const std::string who = c.printer == 0 ? "Local printer" : "Network printer number" + std::to_string(c.printer);
    for (const auto& shown : h.seen) {
      // The network wording is 23 + 60 = 83 characters, so its last six, " again", fall outside
      // the 77 columns. The local wording is 73 long and fits.
      EXPECT_EQ(messageAt(shown),
                screen::padRight(who + " is not ready. A=Abort, I=Ignore, any other key to try again", 77));
      EXPECT_EQ(shown.rowText(24).substr(2, 22), "queue local is stopped");
    }
    EXPECT_EQ(h.rowTrimmed(24), "");  // the reason's row is put back
    EXPECT_EQ(screen::ZWINSTATIC(screen::slot::Printing).logical(), c.started);
    // An aborted network start keeps its capture for the next ZSPOOLOFF to end.
    EXPECT_EQ(output().capture, c.printer > 0);
    ZSPOOLOFF();
    EXPECT_FALSE(output().capture);
    EXPECT_TRUE(h.printer.jobs.empty());  // nothing was printed
  }
}

TEST(NetworkJob, AfterEachSetSpoolCall) {
  test::DialogRuntime h;
  using J = NetworkJob;
  // Takes the job by value and returns the changed copy, so the expected states below can each
  // build on an earlier one without altering it.
  auto with = [](J j, auto change) {
    change(j);
    return j;
  };
  const J initial{};
  EXPECT_EQ(output().network, initial);
  EXPECT_EQ(initial.printer, 1);
  EXPECT_EQ(initial.copies, 1);
  EXPECT_FALSE(initial.banner);
  struct Call {
    std::vector<Value> args;
    bool result;
    J after;
  };
  // The printer argument counts from 0 and the job's field from 1: 4 gives printer 5. With fewer
  // than two arguments the call returns false and changes nothing.
  const J two = with(initial, [](J& j) {
    j.localPort = 1;
    j.printer = 5;
  });
  const J three = with(two, [](J& j) {
    j.printer = 3;
    j.localPort = 0;
    j.flushTicks = 300;
  });
  // "MONTHLY REPORT" has 14 characters, so the final T is dropped.
  const J banner = with(three, [](J& j) {
    j.banner = true;
    j.bannerText = "MONTHLY REPOR";  // 13 characters kept
    j.flushTicks = 0;
  });
  const J shorter = with(banner, [](J& j) { j.bannerText = "ABC"; });
  // Only the flag and the printer change: the text "ABC" stays in the job although the banner is
  // off.
  const J noBanner = with(shorter, [](J& j) {
    j.banner = false;
    j.printer = 1;
  });
  const std::vector<Call> calls = {
      {{}, false, initial},
      {{Value(1)}, false, initial},
      {{Value(1), Value(4)}, true, two},
      {{Value(0), Value(2), Value(300)}, true, three},
      {{Value(0), Value(2), Value(0), Value("MONTHLY REPORT")}, true, banner},
      {{Value(0), Value(2), Value(0), Value("ABC")}, true, shorter},  // the rest of the banner cleared
      {{Value("x"), Value(), Value(0), Value("")}, true, noBanner},   // not numbers: 0; empty: no banner
      {{Value(0), Value(0), Value(0), Value(5)}, true, noBanner},     // a banner that is no text: empty
  };
  // The calls share one job state and run in order. Each expected state includes what earlier
  // calls left behind, so a row cannot be moved on its own.
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(SETSPOOL_(calls[i].args), calls[i].result) << i;
    EXPECT_EQ(output().network, calls[i].after) << i;
  }
  // The last values stay for the run; ZSPOOLON sets a network printer's without a banner.
  EXPECT_TRUE(ZSPOOLON(5));
  EXPECT_EQ(output().network.printer, 5);
  EXPECT_FALSE(output().network.banner);
  ZSPOOLOFF();
}

TEST(NetworkJob, CopiesAndBannerReachTheJob) {
  test::DialogRuntime h;
  output().network.copies = 3;
  EXPECT_TRUE(SETSPOOL_({Value(0), Value(1), Value(0), Value("Inventory")}));
  // SPOOL_ with 0 begins the capture and with 1 ends it. The job is finished only by the second
  // call.
  EXPECT_TRUE(SPOOL_(Value(0)));
  setDevice(Device::Printer);
  devOut("x");
  setDevice(Device::Screen);  // a capture keeps its job through device switches
  EXPECT_FALSE(h.printer.jobs.at(0).finished);
  EXPECT_TRUE(SPOOL_(Value(1)));
  const test::RecordedJob& job = h.printer.jobs.at(0);
  EXPECT_TRUE(job.finished);
  // Printer argument 1 counts from 0, so it is printer 2 and the job goes to queue2.
  EXPECT_EQ(job.where.name, "queue2");
  EXPECT_EQ(job.options.copies, 3);
  EXPECT_TRUE(job.options.banner);
  EXPECT_EQ(job.options.title, "Inventory");
}

TEST(PrintFailures, AFailedWriteEndsTheJobAndSaysWhereAndWhy) {
  test::DialogRuntime h;
  // The first write succeeds and the second fails, so the failure comes in the middle of a started
  // job.
  h.printer.failWritesFrom = 2;
  h.terminal.type("x");  // acknowledges the failure's message box, which waits for a key
  ASSERT_TRUE(ZREPORTS(0));
  ZPUTOUT(0, 0, "first");
  EXPECT_FALSE(printerFailed());
  ZPUTOUT(1, 0, "second");
  EXPECT_TRUE(printerFailed());
  EXPECT_FALSE(h.sound.played.empty());  // the message box beeped
  ZPUTOUT(2, 0, "third");                // dropped: the job is over
  EXPECT_EQ(h.printer.writes, 2);
  ZREPORTS();
  EXPECT_FALSE(h.printer.jobs[0].finished);
  EXPECT_EQ(h.rowTrimmed(23), "  Printing stopped: queue local: Input/output error");  // kept after the box
  EXPECT_EQ(output().failure, "queue local: Input/output error");
}

TEST(PrintFailures, NoPrintServiceIsAMessageNotACrash) {
  test::DialogRuntime h;
  h.os.printer = nullptr;
  h.terminal.type("I\r");
  ASSERT_TRUE(ZSPOOLON(0));
  ZPUTOUT(0, 0, "x");
  EXPECT_TRUE(printerFailed());
  EXPECT_EQ(output().failure, "no printer is set up on this station");
  ZSPOOLOFF();
}

}  // namespace
}  // namespace kv::print
