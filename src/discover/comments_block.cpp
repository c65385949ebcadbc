#include "discover/comments_block.h"

namespace kv::discover {

namespace {

// The next line of text from *at, without its line end; *at moves past the line end.
std::string_view nextLine(std::string_view text, std::size_t* at) {
  const std::size_t start = *at;
  std::size_t end = text.find('\n', start);
  *at = end == std::string_view::npos ? text.size() : end + 1;
  if (end == std::string_view::npos) end = text.size();
  std::string_view line = text.substr(start, end - start);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

Comments splitComments(std::string_view text) {
  Comments c;
  std::size_t at = 0;
  if (nextLine(text, &at) != kBlockStart) {
    c.user = std::string(text);
    return c;
  }
  BlockLines block;
  while (at < text.size()) {
    const std::string_view line = nextLine(text, &at);
    if (line == kBlockEnd) {
      c.hasBlock = true;
      c.block = std::move(block);
      c.user = std::string(text.substr(at));
      return c;
    }
    const std::size_t colon = line.find(": ");
    if (colon == std::string_view::npos) block.emplace_back(std::string(line), "");
    else block.emplace_back(std::string(line.substr(0, colon)), std::string(line.substr(colon + 2)));
  }
  // A start marker with no end is the user's own text (typed or damaged): left whole.
  c.user = std::string(text);
  return c;
}

std::string joinComments(const BlockLines& block, std::string_view user) {
  if (block.empty()) return std::string(user);
  std::string out(kBlockStart);
  out += "\r\n";
  for (const auto& [key, value] : block) {
    out += key;
    if (!value.empty()) out += ": " + value;
    out += "\r\n";
  }
  out += kBlockEnd;
  out += "\r\n";
  out += user;
  return out;
}

std::string blockValue(const BlockLines& block, std::string_view key) {
  for (const auto& [k, v] : block)
    if (k == key) return v;
  return {};
}

}  // namespace kv::discover
