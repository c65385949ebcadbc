/*
 * Turns colour strings into attribute bytes and keeps the screen's current colour. parseColour
 * splits a string at its first comma, parsePair splits each half at its slash, and parseSide reads
 * the letters on one side. setColour stores the result in the runtime's colour state, which the
 * attribute getters and attrOf then read.
 */
#include "screen/colour_string.h"

#include <cctype>

#include "screen/runtime.h"
#include "values/text_case.h"

namespace kv::screen {

namespace {

// One side of a pair, e.g. "GR+" or "W*": colour number plus bright and blink marks.
struct Side {
  int colour = 0;
  bool bright = false;
  bool blink = false;
};

Side parseSide(std::string_view s) {
  Side side;
  bool b = false, g = false, r = false, w = false;
  for (char ch : s) {
    switch (values::upperAscii(ch)) {
      case 'B': b = true; break;
      case 'G': g = true; break;
      case 'R': r = true; break;
      case 'W': w = true; break;
      case '+': side.bright = true; break;
      case '*': side.blink = true; break;
      default: break;  // N, blanks and anything unknown add nothing
    }
  }
  // The letters are collected as flags, so their order does not matter: "RB" and "BR" both give 4
  // + 1 = 5. W overrides the others with 7.
  side.colour = w ? 7 : (b ? 1 : 0) | (g ? 2 : 0) | (r ? 4 : 0);
  return side;
}

std::uint8_t parsePair(std::string_view pair) {
  auto slash = pair.find('/');
  Side fg = parseSide(pair.substr(0, slash));
  Side bg = slash == std::string_view::npos ? Side{} : parseSide(pair.substr(slash + 1));
  // "GR+/B" gives 6 + 8 + 16 x 1 = 30. A bright background adds 128, the same bit that blinking
  // sets, so the byte cannot tell the two apart.
  int attr = fg.colour + (fg.bright ? 8 : 0) + 16 * (bg.colour + (bg.bright ? 8 : 0));
  if (fg.blink || bg.blink) attr = (attr & 0x7F) | 0x80;
  return static_cast<std::uint8_t>(attr);
}

}  // namespace

ColourPair parseColour(std::string_view colour, ColourPair base) {
  ColourPair result = base;
  auto comma = colour.find(',');
  std::string_view first = colour.substr(0, comma);
  if (!first.empty()) result.standard = parsePair(first);
  if (comma != std::string_view::npos) {
    std::string_view second = colour.substr(comma + 1);
    if (!second.empty()) result.enhanced = parsePair(second);
  }
  return result;
}

std::string colourLetters(int colour) {
  static const char* names[8] = {"N", "B", "G", "BG", "R", "RB", "GR", "W"};
  colour &= 15;
  return std::string(names[colour & 7]) + (colour >= 8 ? "+" : "");
}

// The old attributes serve as the base, so "W/N" without a comma changes the standard half and
// leaves the enhanced one as it was.
void setColour(std::string_view colour) {
  ColourState& c = rt().colour;
  c.attrs = parseColour(colour, c.attrs);
  c.current = std::string(colour);
}

const std::string& currentColour() { return rt().colour.current; }
std::uint8_t standardAttr() { return rt().colour.attrs.standard; }
std::uint8_t enhancedAttr() { return rt().colour.attrs.enhanced; }

std::uint8_t attrOf(std::string_view colour, bool enhanced) {
  ColourPair p = parseColour(colour, rt().colour.attrs);
  return enhanced ? p.enhanced : p.standard;
}

}  // namespace kv::screen
