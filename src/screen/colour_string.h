// Colour strings ("BG+/N,GR+/B"): a standard pair and an enhanced pair, each foreground/background
// in the letters N B G BG R RB GR W, "+" for the bright variant and "*" for blinking. The screen
// has one current colour string; plain text is drawn in its standard half, input fields in its
// enhanced half. Attributes are foreground + 16 x background, bit 7 for blinking.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kv::screen {

struct ColourPair {
  std::uint8_t standard = 0x07;
  std::uint8_t enhanced = 0x70;
};

// Parses a colour string. A missing half keeps the corresponding half of base; unknown letters
// read as black, so a malformed string still gives a colour.
ColourPair parseColour(std::string_view colour, ColourPair base = {});
// The colour letters of colour number 0-15 ("N", "B", ... "W+").
std::string colourLetters(int colour);

// The attributes of the colour set that was in force before a change (the memory variables
// MDEFAULT, MAPITEXT, MREVERSE, MWBORDER, MSCRTRIM, MSCRBACK), so that screen images drawn with
// the old set can be recoloured. The order is the recolouring order: the first match wins.
struct PreviousAttributes {
  int mDefault = 0;  // normal (NormalAttr)
  int mApiText = 0;  // heading (HeadingAttr)
  int mReverse = 0;  // highlight (HighlightAttr)
  int mwBorder = 0;  // frame (FrameAttr)
  int mScrTrim = 0;  // highlight frame (HighlightFrameAttr)
  int mScrBack = 0;  // inactive window (InactiveAttr)
};

// The current screen colour.
struct ColourState {
  std::string current = "W/N,N/W";
  ColourPair attrs = {};
  std::string colourCode = "3;0>1<Y";  // the colour code last applied
  PreviousAttributes previous;
};

void setColour(std::string_view colour);  // SetColor: makes colour the current colour string
const std::string& currentColour();       // the current colour string as last set
std::uint8_t standardAttr();              // attribute of the current colour's standard half
std::uint8_t enhancedAttr();              // attribute of the current colour's enhanced half
// The standard (or enhanced) attribute of a colour string, taken against the current colour.
std::uint8_t attrOf(std::string_view colour, bool enhanced = false);

}  // namespace kv::screen
