// The block of the comments the scan owns: the user's text below it comes back byte for byte,
// and a text that only looks like a block (no end marker) is all the user's.
#include <gtest/gtest.h>

#include "discover/comments_block.h"

namespace kv::test {
namespace {

using namespace kv::discover;

TEST(CommentsBlockTest, TheUsersTextStaysAsItIs) {
  const struct {
    std::string memo;
    bool hasBlock;
    std::string user;
  } cases[] = {
      {"", false, ""},
      {"my own note\r\nsecond line", false, "my own note\r\nsecond line"},
      {"--- kovasto scan ---\r\nPackage: bash\r\n--- end of scan ---\r\n", true, ""},
      {"--- kovasto scan ---\r\nPackage: bash\r\n--- end of scan ---\r\n  indented\r\n\r\nlast", true,
       "  indented\r\n\r\nlast"},
      {"--- kovasto scan ---\nPackage: bash\n--- end of scan ---\nunix lines", true, "unix lines"},
      {"--- kovasto scan ---\r\nPackage: bash\r\nno end marker", false,
       "--- kovasto scan ---\r\nPackage: bash\r\nno end marker"},
      {"text first\r\n--- kovasto scan ---\r\n--- end of scan ---\r\n", false,
       "text first\r\n--- kovasto scan ---\r\n--- end of scan ---\r\n"},
  };
  for (const auto& c : cases) {
    const Comments split = splitComments(c.memo);
    EXPECT_EQ(split.hasBlock, c.hasBlock) << c.memo;
    EXPECT_EQ(split.user, c.user) << c.memo;
    // Rewritten with a new block, the user's part is the same bytes.
    const Comments again =
        splitComments(joinComments({{"Package", "zsh"}, {"Missing since", "2027-01-02"}}, split.user));
    EXPECT_TRUE(again.hasBlock);
    EXPECT_EQ(again.user, c.user);
    EXPECT_EQ(blockValue(again.block, "Missing since"), "2027-01-02");
  }
  EXPECT_EQ(blockValue(splitComments(cases[3].memo).block, "Package"), "bash");
  EXPECT_EQ(joinComments({}, "only the user's"), "only the user's");
}

}  // namespace
}  // namespace kv::test
