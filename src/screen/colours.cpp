/*
 * Derives the screen's colour strings and numeric attributes from a colour code and recolours
 * images already drawn. ZCOLORS stores the derived set in the settings slots and makes its
 * standard string the current colour. To carry existing images over to a new set,
 * rememberAttributes must run before ZCOLORS overwrites the slots, and recolourScreenAndWindows
 * after it. Images are strings of two-byte cells, the character first and its attribute second.
 */
#include "screen/colours.h"

#include <algorithm>
#include <cctype>

#include "screen/colour_string.h"
#include "screen/runtime.h"
#include "screen/settings.h"
#include "values/text_case.h"

namespace kv::screen {

using values::Value;

namespace {

// The attribute slots in recolouring order, matching PreviousAttributes.
constexpr int kRoleSlots[6] = {slot::NormalAttr, slot::HeadingAttr,        slot::HighlightAttr,
                               slot::FrameAttr,  slot::HighlightFrameAttr, slot::InactiveAttr};

// Case is folded on the code's side only, so the word searched for must stay in capitals.
bool containsPassword(std::string_view code) {
  static constexpr std::string_view word = "PASSWORD";
  if (code.size() < word.size()) return false;
  for (std::size_t i = 0; i + word.size() <= code.size(); ++i) {
    bool match = true;
    for (std::size_t k = 0; k < word.size() && match; ++k) match = values::upperAscii(code[i + k]) == word[k];
    if (match) return true;
  }
  return false;
}

// Character position (1-based) of a code, or nothing when the code is shorter.
std::string charAt(std::string_view code, int position) {
  return static_cast<std::size_t>(position) <= code.size()
             ? std::string(1, code[static_cast<std::size_t>(position) - 1])
             : std::string();
}

std::string pair(int fg, int bg) { return colourLetters(fg) + "/" + colourLetters(bg); }

void setText(int s, const std::string& text) { rt().settings.set(s, Value(text)); }
void setNumber(int s, int n) { rt().settings.set(s, Value(static_cast<double>(n))); }

// Digit 1 is the frame, 2 on 3 the normal text, 4 on 5 the highlight, and 6 the message on the
// normal background. "3;0>1<" reads as 3, 11, 0, 14, 1, 12, so the standard string is
// "BG+/N,GR+/B", NormalAttr is 11 and HighlightAttr is 14 + 16 x 1 = 30. The strings and the
// numbers describe the same colours and must be changed together.
void applyColourDigits(std::string_view code) {
  int c[7];
  for (int i = 1; i <= 6; ++i) c[i] = colourDigit(code, i);
  setText(slot::StandardColour, pair(c[2], c[3]) + "," + pair(c[4], c[5]));
  setText(slot::MessageColour, pair(c[6], c[3]));
  setText(slot::ReverseColour, pair(c[4], c[5]) + "," + pair(c[2], c[3]));
  // The star lands on the background side, which is enough: parsePair sets the blink bit for a
  // star on either side.
  setText(slot::FlashColour, pair(c[2], c[3]) + "*");
  setText(slot::FrameColour, pair(c[1], c[3]));
  setText(slot::StatusColour, pair(c[1], c[5]));
  setNumber(slot::NormalAttr, c[2] + 16 * c[3]);
  setNumber(slot::HeadingAttr, c[6] + 16 * c[3]);
  setNumber(slot::HighlightAttr, c[4] + 16 * c[5]);
  setNumber(slot::FrameAttr, c[1] + 16 * c[3]);
  setNumber(slot::HighlightFrameAttr, c[1] + 16 * c[5]);
  setNumber(slot::InactiveAttr, c[1] + 16 * c[5]);
}

// The numbers match the strings: "W+/N" is 7 + 8 = 15, "N/W" is 0 + 16 x 7 = 112 and "W/N" is 7.
void applyMonochromeSet() {
  setText(slot::StandardColour, "W+/N,N/W");
  setText(slot::ReverseColour, "N/W,W/N");
  setText(slot::FlashColour, "W*/N");
  setText(slot::MessageColour, "W/N");
  setText(slot::FrameColour, "W/N");
  setText(slot::StatusColour, "N/W");
  setNumber(slot::HighlightAttr, 112);
  setNumber(slot::HighlightFrameAttr, 7);
  setNumber(slot::InactiveAttr, 7);
  setNumber(slot::FrameAttr, 7);
  setNumber(slot::HeadingAttr, 7);
  setNumber(slot::NormalAttr, 15);
}

}  // namespace

// A character below "0" gives 0 and one above "?" gives 15; "Y", for example, is 89 - 48 = 41 and
// is cut to 15.
int colourDigit(std::string_view code, int position) {
  if (position < 1 || static_cast<std::size_t>(position) > code.size()) return 0;
  int n = static_cast<unsigned char>(code[static_cast<std::size_t>(position) - 1]) - 48;
  return std::clamp(n, 0, 15);
}

std::string ZCOLORS() { return rt().colour.colourCode; }

// The code in force is copied before anything is overwritten, so a caller can hide typing with a
// password code and later pass the returned code back in.
std::string ZCOLORS(std::string_view code) {
  Runtime& r = rt();
  const std::string previous = r.colour.colourCode;
  const bool password = containsPassword(code);

  if (r.settings.flag(slot::ColourDisplay)) {
    std::string applied(code);
    if (password) {
      // Foregrounds take their backgrounds' colours, so what is typed cannot be seen. A digit
      // missing from the current code reads as 0, so it is written as "0".
      applied.clear();
      // From "3;0>1<Y" this builds "30011<Y": text becomes 0 on 0 and the highlight 1 on 1, while
      // frame, message and exploding flag are kept.
      for (int position : {1, 3, 3, 5, 5, 6}) applied += static_cast<char>('0' + colourDigit(previous, position));
      applied += charAt(previous, 7);
    }
    applyColourDigits(applied);
    r.colour.colourCode = applied;
  } else if (password) {
    // Just these two strings change here; the numeric attributes and the other colour strings keep
    // their earlier values.
    setText(slot::StandardColour, "N/N,W/W");
    setText(slot::ReverseColour, "W/W,N/N");
    r.colour.colourCode = "007707" + charAt(previous, 7);
  } else {
    applyMonochromeSet();
    r.colour.colourCode = "0?0707" + charAt(previous, 7);
  }

  // This has to follow the branches, since each of them writes StandardColour. That string carries
  // both halves, so nothing of the old current colour remains.
  setColour(r.settings.text(slot::StandardColour));
  r.settings.set(slot::Exploding, Value(charAt(r.colour.colourCode, 7) == "Y"));
  return previous;
}

// The background is kept and the foreground replaced by colour 8: 30 (14 on 1) becomes 16 + 8 =
// 24.
int ZNOCOLOR(int attr) {
  if (!rt().settings.flag(slot::ColourDisplay)) return attr;
  return 16 * (attr / 16) + 8;
}

// The image is never shortened, so cells beyond the end of text keep their old contents.
void ZMURGEC(bool colour, std::string_view text, std::string& image, int textAttr, int lineAttr) {
  if (image.size() < text.size() * 2) image.resize(text.size() * 2, ' ');
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto ch = static_cast<unsigned char>(text[i]);
    const bool line = colour && ch >= 176 && ch <= 223;
    image[2 * i] = static_cast<char>(ch);
    image[2 * i + 1] = static_cast<char>(line ? lineAttr : textAttr);
  }
}

// Attributes sit at the odd offsets. They are compared as unsigned values, otherwise those from
// 128 up would be negative and match no pair. The break matters when two roles shared an old
// attribute, as heading and frame do (both 7) in the monochrome set: the earlier pair decides.
void SSWITCH(std::string& image, const int (&pairs)[6][2], std::size_t length) {
  length = std::min(length, image.size());
  for (std::size_t i = 1; i < length; i += 2) {
    const int attr = static_cast<unsigned char>(image[i]);
    for (const auto& p : pairs) {
      if (attr == p[0]) {
        image[i] = static_cast<char>(p[1]);
        break;
      }
    }
  }
}

// Old and new values are paired by index, so olds must keep the order of kRoleSlots.
std::string ZUPWIN(std::string_view image) {
  const PreviousAttributes& old = rt().colour.previous;
  const int olds[6] = {old.mDefault, old.mApiText, old.mReverse, old.mwBorder, old.mScrTrim, old.mScrBack};
  int pairs[6][2];
  for (int i = 0; i < 6; ++i) {
    pairs[i][0] = olds[i];
    pairs[i][1] = rt().settings.number(kRoleSlots[i]);
  }
  std::string result(image);
  SSWITCH(result, pairs, result.size());
  return result;
}

void ZCCOMBOS(std::string& image) {
  constexpr std::size_t kBytes = 8 * 48 * 2;
  if (image.size() < kBytes) image.resize(kBytes, ' ');
  for (int b = 0; b < 8; ++b)
    for (int f = 0; f < 16; ++f) {
      // Each background has a row of 48 cells and each foreground takes every third one.
      // Background 1 with foreground 2 goes to cell 54, byte 108, with attribute 18. The cells
      // between are not written.
      const std::size_t at = static_cast<std::size_t>(b * 48 + 3 * f) * 2;
      image[at] = static_cast<char>(254);
      image[at + 1] = static_cast<char>(f + 16 * b);
    }
}

void rememberAttributes() {
  const Settings& s = rt().settings;
  PreviousAttributes& p = rt().colour.previous;
  p.mDefault = s.number(slot::NormalAttr);
  p.mApiText = s.number(slot::HeadingAttr);
  p.mReverse = s.number(slot::HighlightAttr);
  p.mwBorder = s.number(slot::FrameAttr);
  p.mScrTrim = s.number(slot::HighlightFrameAttr);
  p.mScrBack = s.number(slot::InactiveAttr);
}

// The saved backgrounds are included because they would otherwise bring the old colours back when
// put on the screen again. Run this once per change: on a second pass, a new attribute that equals
// another role's old one would be switched again.
void recolourScreenAndWindows() {
  platform::ScreenBuffer& screen = rt().console.screen();
  screen.restore(0, 0, platform::kRows - 1, platform::kCols - 1,
                 ZUPWIN(screen.save(0, 0, platform::kRows - 1, platform::kCols - 1)));
  for (WindowRecord& w : rt().windows.records)
    if (w.open()) w.saved = ZUPWIN(w.saved);
}

std::string colourName(int colour) {
  static const char* const names[16] = {"Black",      "Blue",       "Green",  "Cyan",        "Red",       "Magenta",
                                        "Brown",      "White",      "Gray",   "Brght Blue",  "Brght Grn", "Bright Cyan",
                                        "Bright Red", "Bright Mag", "Yellow", "Bright White"};
  return names[colour & 15];
}

}  // namespace kv::screen
