#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace kv::platform {
namespace {

TEST(Cp437, EveryByteRoundTripsThroughBothForms) {
  std::set<char32_t> glyphs;
  for (int b = 0; b < 256; ++b) {
    auto byte = static_cast<std::uint8_t>(b);
    EXPECT_EQ(unicodeToCp437(cp437ToUnicode(byte)), b) << b;
    if (b != 0) {  // byte 0 shows as a blank, and the blank is byte 32
      EXPECT_EQ(unicodeToCp437(cp437Glyph(byte)), b) << b;
      EXPECT_TRUE(glyphs.insert(cp437Glyph(byte)).second) << "glyph of " << b << " repeats";
    }
  }
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(utf8ToCp437(cp437ToUtf8(all)), all);
  EXPECT_EQ(utf8ToCp437(cp437ToUtf8(all, true)).substr(1), all.substr(1));
}

TEST(Cp437, KnownCharacters) {
  struct {
    std::uint8_t byte;
    char32_t glyph;
  } cases[] = {{0x01, U'☺'}, {0x10, U'►'}, {0x11, U'◄'}, {0x18, U'↑'}, {0x19, U'↓'}, {0x1E, U'▲'},
               {0x1F, U'▼'}, {0x7F, U'⌂'}, {0x82, U'é'}, {0xB1, U'▒'}, {0xB3, U'│'}, {0xC4, U'─'},
               {0xC9, U'╔'}, {0xDB, U'█'}, {0xE1, U'ß'}, {0xFB, U'√'}, {0xFE, U'■'}, {0xFF, 0xA0}};
  for (auto c : cases) EXPECT_EQ(cp437Glyph(c.byte), c.glyph) << int(c.byte);
  EXPECT_EQ(cp437ToUnicode(0x0A), U'\n');  // a text file keeps its line breaks
  EXPECT_EQ(unicodeToCp437(U'β'), 0xE1);   // the usual stand-in for the sharp s
  EXPECT_EQ(unicodeToCp437(U'€'), -1);
}

TEST(Cp437, Utf8TextConversion) {
  EXPECT_EQ(cp437ToUtf8("Caf\x82 \xC9\xCD\xBB\n"), "Café ╔═╗\n");
  EXPECT_EQ(utf8ToCp437("Café ╔═╗ 5€"), "Caf\x82 \xC9\xCD\xBB 5?");
  EXPECT_EQ(utf8ToCp437("5€", 0), "5");
  // Bytes that are not UTF-8 are taken as code page 437 already.
  EXPECT_EQ(utf8ToCp437("Caf\x82 \xC9"), "Caf\x82 \xC9");
}

// ASCII is copied in runs of eight bytes: a letter outside ASCII at any place within and after
// the runs, appended after text already there, converts as a byte by byte conversion would.
TEST(Cp437, AppendedConversionAtEveryPlaceOfTheRuns) {
  for (std::size_t at = 0; at < 19; ++at) {
    std::string text(19, 'a');
    text[at] = '\x82';
    std::string expected = "head";
    for (char c : text) appendUtf8(expected, cp437ToUnicode(static_cast<std::uint8_t>(c)));
    std::string out = "head";
    appendCp437AsUtf8(out, text);
    EXPECT_EQ(out, expected) << at;
  }
}

}  // namespace
}  // namespace kv::platform
