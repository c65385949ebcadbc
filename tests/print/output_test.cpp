// Output to the current device: the printer head's movement bytes, control string decoding,
// ZPUTOUT's colour and password argument, line output and the word-wrapped block writer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "print/output_state.h"
#include "print/output_text.h"
#include "print/printer_head.h"
#include "screen/dialog_fixture.h"

namespace kv::print {
namespace {

TEST(PrinterHead, MovesAsTheBytesSay) {
  struct Move {
    int row, col;
    std::string bytes;
    PrinterHead after;
  };
  PrinterHead head;
  const std::vector<Move> moves = {
      {0, 0, "", {0, 0}},
      {0, 5, "     ", {0, 5}},        // right: spaces
      {2, 3, "\r\n\r\n   ", {2, 3}},  // down: CR LF per row, column from 0
      {2, 1, "\r ", {2, 1}},          // left: CR, then spaces to overprint
      {2, 1, "", {2, 1}},
      {1, 4, "\f\r\n    ", {1, 4}},  // up: eject, then down from row 0
      {-3, -1, "\f", {0, 0}},        // negative counts as 0: above, so a new page
  };
  for (const Move& m : moves) {
    EXPECT_EQ(head.moveTo(m.row, m.col), m.bytes) << m.row << "," << m.col;
    EXPECT_EQ(head, m.after);
  }
  head.advance("abc");
  EXPECT_EQ(head, (PrinterHead{0, 3}));
  EXPECT_EQ(head.eject(), "\f");
  EXPECT_EQ(head, (PrinterHead{0, 0}));
}

TEST(ControlStrings, DecodeAsTyped) {
  struct Case {
    std::string typed, decoded;
    bool malformed;
  };
  const std::vector<Case> cases = {
      {"\\027P", std::string("\x1bP"), false},
      {"", "", false},
      {"abc\\", std::string("abc\0", 4), true},  // nothing after the backslash: code 0
      {"\\0", std::string("\0", 1), true},       // fewer than three: what is there
      {"\\12", std::string("\x0c", 1), true},
      {"\\027E\\027(s16.66H",
       "\x1b"
       "E\x1b(s16.66H",
       false},
      {"\\092027", std::string("\x1b", 1), false},  // a decoded backslash is decoded again
      {"\\x1b", std::string("\0", 1), true},        // no digits: code 0
      {"\\300", std::string(1, static_cast<char>(300 % 256)), false},
      {"plain", "plain", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(STOACS(c.typed), c.decoded) << c.typed;
    EXPECT_EQ(malformedControlString(c.typed), c.malformed) << c.typed;
  }
}

struct OutputRuntime : test::DialogRuntime {
  const std::string& printed() const { return printer.jobs.at(0).bytes; }
};

TEST(DeviceOutput, PositionedAndLineOutputReachThePrinterExactly) {
  OutputRuntime h;
  setDevice(Device::Printer);
  ZPUTOUT(1, 4, "Title");
  ZPUTOUT(1, 0, "X");
  ZPUTOUT(3, 2, "End");
  setPrinterEcho(true);
  setConsoleEcho(false);
  printLine("line");
  printText("+more");
  pageEject();
  EXPECT_EQ(h.printed(), "\r\n    Title\rX\r\n\r\n  End\r\nline+more\f");
  EXPECT_EQ(h.row(1).substr(0, 10), std::string(10, ' '));  // nothing on the screen
  setDevice(Device::Screen);                                // direct printing ends here
  EXPECT_TRUE(h.printer.jobs.at(0).finished);
  EXPECT_EQ(h.rowTrimmed(23), "  Output went to queue local, job 1");
}

TEST(DeviceOutput, PutOutColourAndPassword) {
  OutputRuntime h;
  const std::string before = screen::ZCOLORS();
  ZPUTOUT(5, 10, "secret", {}, values::Value("password"));
  EXPECT_EQ(h.row(5).substr(8, 10), std::string(10, ' '));
  ZPUTOUT(6, 0, "red", values::Value(99), values::Value("4;4;4;4"));
  EXPECT_EQ(h.row(6).substr(0, 3), "red");
  EXPECT_NE(h.attr(6, 0), h.attr(7, 0));
  EXPECT_EQ(screen::ZCOLORS(), before);  // the colour code in force before is back
}

TEST(MemoBlock, StopsAtTheLastRowAndContinues) {
  OutputRuntime h;
  const std::string text = "one two three four five six seven eight nine ten eleven twelve";
  // Width 20: "one two three four" / "five six seven eight" / "nine ten eleven" / "twelve".
  EXPECT_EQ(ZPRNMEMO(0, 5, 10, text, 20, 7), 4);
  EXPECT_EQ(h.row(5).substr(10, 20), "one two three four  ");
  EXPECT_EQ(h.row(6).substr(10, 20), "five six seven eight");
  EXPECT_EQ(h.row(7).substr(10, 20), "nine ten eleven     ");
  EXPECT_EQ(h.rowTrimmed(8), "");
  EXPECT_EQ(ZPRNMEMO(4, 10, 10, text, 20, 12), 0);
  EXPECT_EQ(h.rowTrimmed(10), std::string(10, ' ') + "twelve");
  // A block whose last line fills the last row is complete.
  EXPECT_EQ(ZPRNMEMO(0, 15, 0, "alpha beta gamma", 5, 17), 0);
  // Backwards from the last line, two rows apart.
  EXPECT_EQ(ZPRNMEMO(0, 24, 0, "aa bb cc", 2, 24, -2), 0);
  EXPECT_EQ(h.rowTrimmed(24), "cc");
  EXPECT_EQ(h.rowTrimmed(22), "bb");
  EXPECT_EQ(h.rowTrimmed(20), "aa");
}

TEST(MemoBlock, OnThePrinterTheHeadEndsAtTheNextRowStart) {
  OutputRuntime h;
  setDevice(Device::Printer);
  EXPECT_EQ(ZPRNMEMO(0, 1, 2, "ab cd", 2, 10), 0);
  EXPECT_EQ(output().head, (PrinterHead{3, 0}));
  EXPECT_EQ(h.printed(), "\r\n  ab\r\n  cd\r\n");
}

}  // namespace
}  // namespace kv::print
