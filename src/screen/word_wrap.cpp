#include "screen/word_wrap.h"

#include "screen/draw.h"

namespace kv::screen {

namespace {

// One paragraph (no line ends inside) broken into lines.
void wrapParagraph(std::string_view p, std::size_t width, std::vector<std::string>& out) {
  if (trimRight(p).empty()) {
    out.emplace_back();
    return;
  }
  while (!p.empty()) {
    if (p.size() <= width) {
      out.push_back(trimRight(p));
      return;
    }
    // The last blank at which the first part fits, with something other than blanks before it
    // (leading blanks are the paragraph's indentation, not a place to break).
    std::size_t cut = std::string_view::npos;
    for (std::size_t i = width + 1; i-- > 0;) {
      if (p[i] == ' ' && !trimRight(p.substr(0, i)).empty()) {
        cut = i;
        break;
      }
    }
    if (cut == std::string_view::npos) {
      out.push_back(trimRight(p.substr(0, width)));
      p.remove_prefix(width);
    } else {
      out.push_back(trimRight(p.substr(0, cut)));
      p.remove_prefix(cut);
    }
    const auto next = p.find_first_not_of(' ');
    if (next == std::string_view::npos) return;
    p.remove_prefix(next);
  }
}

}  // namespace

std::vector<std::string> wordWrap(std::string_view text, int width) {
  const std::size_t w = width < 1 ? 1 : static_cast<std::size_t>(width);
  std::vector<std::string> lines;
  if (text.empty()) return lines;

  std::string para;
  auto flush = [&] {
    wrapParagraph(para, w, lines);
    para.clear();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool nextIsLf = i + 1 < text.size() && text[i + 1] == '\n';
    if (c == '\r' && nextIsLf) {
      flush();
      ++i;
    } else if (static_cast<unsigned char>(c) == 0x8D && nextIsLf) {
      para += ' ';
      ++i;
    } else if (c == '\n') {
      flush();
    } else {
      para += c;
    }
  }
  // A text that ends with a line end has no empty line after it.
  if (!para.empty() || (text.back() != '\n')) flush();
  return lines;
}

}  // namespace kv::screen
