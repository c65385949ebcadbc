// Colours derived from the colour code (six colour digits and the exploding-windows flag), and
// the routines that turn text into screen-image cells with colours.
//
// A colour code's characters 1-6 are colour digits: character code - 48, clamped to 0-15 (so
// "0"-"9" are 0-9 and ":" ... "?" are 10-15); character 7 is "Y" when windows explode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kv::screen {

// The colour code the program starts with.
inline constexpr std::string_view kDefaultColourCode = "3;0>1<Y";

// Applies a colour code and returns the code that was current before. Without a code changes
// nothing. A code containing "PASSWORD" (any case) hides typed text: the data and enhanced
// foregrounds are made equal to their backgrounds.
std::string ZCOLORS();
std::string ZCOLORS(std::string_view code);

// The colour number (0-15) of character position (1-6) of a colour code; missing reads as 0.
int colourDigit(std::string_view code, int position);

// The greyed variant of an attribute for disabled items (colour display only).
int ZNOCOLOR(int attr);
// Writes text into image as cells from byte offset 0 (growing image when it is too short):
// codes 176-223 get lineAttr on colour, every other character textAttr.
void ZMURGEC(bool colour, std::string_view text, std::string& image, int textAttr, int lineAttr);
// Recolours a screen image from the previous colour set to the current one.
std::string ZUPWIN(std::string_view image);
// The recolouring primitive: pairs of {old, new} attributes, first match wins; cells up to
// length bytes.
void SSWITCH(std::string& image, const int (&pairs)[6][2], std::size_t length);
// Writes the colour palette grid into an image of 8 rows x 48 columns (grown to that size when
// shorter).
void ZCCOMBOS(std::string& image);
// Copies the current attributes into the previous-attribute set (MDEFAULT ... MSCRBACK).
void rememberAttributes();
// Recolours the whole screen and the saved background of every open window from the previous
// attributes to the current ones.
void recolourScreenAndWindows();

// The colour display's names of colour numbers ("Black" ... "Bright White").
std::string colourName(int colour);

}  // namespace kv::screen
