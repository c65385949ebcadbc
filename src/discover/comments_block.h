// The part of a record's comments that the scan owns: a block of "Key: value" lines between two
// marker lines at the top of the memo text. The scan rewrites the block and nothing else; every
// byte of the user's text below it stays as it was. A memo without a block is all the user's.
// Lines end in CR LF, as the memo editor writes them.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kv::discover {

inline constexpr std::string_view kBlockStart = "--- kovasto scan ---";
inline constexpr std::string_view kBlockEnd = "--- end of scan ---";

using BlockLines = std::vector<std::pair<std::string, std::string>>;

struct Comments {
  bool hasBlock = false;
  BlockLines block;
  std::string user;  // the text below the block (all of it without a block)
};

Comments splitComments(std::string_view text);
// The memo text of a block above the user's text; an empty block gives the user's text alone.
std::string joinComments(const BlockLines& block, std::string_view user);
// The value of key in the block, "" when it has none.
std::string blockValue(const BlockLines& block, std::string_view key);

}  // namespace kv::discover
