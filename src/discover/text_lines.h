// The small text helpers the parsers share.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv::discover {

// The lines of a text, without their line ends (a last line without one included).
std::vector<std::string_view> linesOf(std::string_view text);
// The parts between separators (empty parts kept).
std::vector<std::string_view> splitOn(std::string_view text, char separator);
// The words between runs of blanks and tabs.
std::vector<std::string_view> wordsOf(std::string_view text);
std::string trimmed(std::string_view text);

}  // namespace kv::discover
