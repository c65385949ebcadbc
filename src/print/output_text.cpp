/*
 * Decodes control strings and puts text, single or word-wrapped, on the current device. The
 * decoder and the check only compute a result, while both writers move with devPos before sending
 * with devOut. The wrapped writer finally reads the shared output state to see where the head was
 * left.
 */
#include "print/output_text.h"

#include <algorithm>
#include <cctype>

#include "print/output_state.h"
#include "screen/colours.h"
#include "screen/draw.h"
#include "screen/word_wrap.h"
#include "values/text_case.h"

namespace kv::print {

std::string STOACS(std::string_view text) {
  std::string s(text);
  // A round shortens the string or turns a lone trailing backslash into code 0, so the search ends
  // even when a decoded backslash is found again. For \1x2 the digit loop stops at x with code 1,
  // yet all three characters are consumed.
  for (std::size_t at = s.find('\\'); at != std::string::npos; at = s.find('\\')) {
    const std::size_t taken = std::min<std::size_t>(3, s.size() - at - 1);
    int code = 0;
    for (std::size_t i = 1; i <= taken && std::isdigit(static_cast<unsigned char>(s[at + i])); ++i)
      code = code * 10 + (s[at + i] - '0');
    s.replace(at, taken + 1, 1, static_cast<char>(code % 256));
  }
  return s;
}

bool malformedControlString(std::string_view text) {
  for (std::size_t at = text.find('\\'); at != std::string_view::npos; at = text.find('\\', at + 1)) {
    if (text.size() - at - 1 < 3) return true;
    for (std::size_t i = 1; i <= 3; ++i)
      if (!std::isdigit(static_cast<unsigned char>(text[at + i]))) return true;
    // Steps over the digits just checked, so the text is judged as stored, not as decoded.
    at += 3;
  }
  return false;
}

void ZPUTOUT(int row, int col, std::string_view text, const values::Value&, const values::Value& colour) {
  devPos(row, col);
  if (!colour.isText()) {
    devOut(text);
    return;
  }
  const std::string previous = screen::ZCOLORS(colour.text());
  const std::string head = values::upperAscii(colour.text().substr(0, 8));
  devOut(head == "PASSWORD" ? std::string(text.size(), ' ') : std::string(text));
  (void)screen::ZCOLORS(previous);
}

int ZPRNMEMO(int f0, int row, int col, std::string_view text, int width, int lastRow, int step) {
  const int w = width == 0 ? 80 - col : width;
  const std::vector<std::string> lines = screen::wordWrap(text, w);
  const int m = static_cast<int>(lines.size());
  const int d = step >= 0 ? 1 : -1;
  int first = std::max(f0, 1), last = m;
  if (d < 0) {
    last = 1;
    if (f0 == 0) first = m;
  }
  int result = 0;
  // Without the test of m, an empty text with a negative step and f0 = 1 would read lines[0].
  for (int i = first; m > 0 && (d > 0 ? i <= last : i >= last); i += d) {
    devPos(row, col);
    devOut(screen::trimRight(lines[static_cast<std::size_t>(i - 1)]));
    row += step;
    if (row > lastRow) {
      // A block whose last line just filled the last row is complete: no line is left over.
      if (i != last) result = i + 1;
      break;
    }
  }
  const OutputState& o = output();
  if (o.device == Device::Printer && o.head.col > 0 && o.head.row < 60) devPos(o.head.row + 1, 0);
  return result;
}

}  // namespace kv::print
