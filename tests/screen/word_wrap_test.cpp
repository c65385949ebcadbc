/*
 * Checks wordWrap against a table of texts and widths: each row's result must equal its expected
 * list of lines, and an empty text gives no lines at all.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/word_wrap.h"

namespace kv::screen {
namespace {

struct WrapCase {
  std::string text;
  int width;
  std::vector<std::string> lines;
};

TEST(WordWrap, BreaksAtTheLastBlankThatFitsAndKeepsParagraphs) {
  // At width 5 the rest of the cut word, "kl mn", fits exactly, so it shares its line with the
  // next word.
  const std::vector<WrapCase> cases = {
      {"", 10, {}},
      {"short", 10, {"short"}},
      {"one two three", 7, {"one two", "three"}},
      {"one two three", 8, {"one two", "three"}},
      {"abcdefghijkl mn", 5, {"abcde", "fghij", "kl mn"}},  // a long word is cut
      {"a  b   ", 10, {"a  b"}},
      {"first\r\nsecond\nthird", 20, {"first", "second", "third"}},
      {"para\r\n\r\nnext\r\n", 20, {"para", "", "next"}},
      {"soft\x8D\nbreak joins", 20, {"soft break joins"}},
      {"  indented text here", 10, {"  indented", "text here"}},
  };
  for (const WrapCase& c : cases) EXPECT_EQ(wordWrap(c.text, c.width), c.lines) << '"' << c.text << "\" at " << c.width;
}

}  // namespace
}  // namespace kv::screen
