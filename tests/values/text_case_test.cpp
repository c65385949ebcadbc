// Case folding has one result for every byte, whatever locale the program runs in: only the
// ASCII letters change, and the code page's letters above 127 keep their case.
#include "values/text_case.h"

#include <gtest/gtest.h>

namespace kv::values {
namespace {

TEST(TextCase, OnlyTheAsciiLettersChangeOfAllTwoHundredAndFiftySixBytes) {
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    const bool small = b >= 'a' && b <= 'z', capital = b >= 'A' && b <= 'Z';
    EXPECT_EQ(upperAscii(c), small ? static_cast<char>(b - 32) : c) << b;
    EXPECT_EQ(lowerAscii(c), capital ? static_cast<char>(b + 32) : c) << b;
  }
}

TEST(TextCase, TextsAndComparisons) {
  // u with diaeresis (0x81) and its capital (0x9A) are a pair of code page 437 but stay apart.
  EXPECT_EQ(upperAscii("k\x81hler Ab-9"), "K\x81HLER AB-9");
  EXPECT_EQ(lowerAscii("K\x9AHLER Ab-9"), "k\x9Ahler ab-9");
  EXPECT_TRUE(equalNoCase("Report.PDF", "report.pdf"));
  EXPECT_FALSE(equalNoCase("\x81", "\x9A"));
  EXPECT_FALSE(equalNoCase("abc", "abcd"));
  EXPECT_EQ(upperAscii(int{'q'}), 'Q');
  EXPECT_EQ(upperAscii(int{0x1B3}), 0x1B3);  // a function key's code is no letter
}

}  // namespace
}  // namespace kv::values
