// Colours derived from the colour code (six colour digits and the exploding-windows flag), and
// the routines that turn text into screen-image cells with colours.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kv::screen {

// Applies a colour code and returns the code that was current before. Without a code
// (std::nullopt) changes nothing. A code containing "PASSWORD" hides typed text.
std::string ZCOLORS();
std::string ZCOLORS(std::string_view code);

// The greyed variant of an attribute for disabled items (colour display only).
int ZNOCOLOR(int attr);
// Writes text into image as cells from byte offset 0: codes 176-223 get lineAttr on colour.
void ZMURGEC(bool colour, std::string_view text, std::string& image, int textAttr, int lineAttr);
// Recolours a screen image from the previous colour set to the current one.
std::string ZUPWIN(std::string_view image);
// The recolouring primitive: pairs of {old, new} attributes, first match wins.
void SSWITCH(std::string& image, const int (&pairs)[6][2], std::size_t length);
// Writes the colour palette grid into an image of 8 rows x 48 columns.
void ZCCOMBOS(std::string& image);
// Copies the current attributes into the previous-attribute set (MDEFAULT ... MSCRBACK).
void rememberAttributes();

// The colour display's names of colour numbers ("Black" ... "Bright White").
std::string colourName(int colour);

}  // namespace kv::screen
