// Small drawing helpers every screen uses: writing text in the current colour or a given one,
// clearing areas, the cursor, and the message line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace kv::screen {

platform::Console& console();
platform::ScreenBuffer& buffer();

// Writes text (code page 437) at (row, col) in the standard half of the current colour and leaves
// the cursor after it.
void say(int row, int col, std::string_view text);
// The same in the standard half of the given colour string (the current colour is unchanged).
void sayIn(int row, int col, std::string_view text, std::string_view colour);
void sayAttr(int row, int col, std::string_view text, std::uint8_t attr);

void clearScreen();                                        // standard attribute, cursor to 0,0
void clearRect(int top, int left, int bottom, int right);  // standard attribute
void setCursor(int row, int col);
void setCursorShape(platform::CursorShape shape);
platform::CursorShape cursorShape();

// ZMSGLINE: the message-line row; with an argument it first sets it.
int ZMSGLINE();
int ZMSGLINE(int row);
// Writes text centred in 80 columns on the message line in the given colour (current when empty).
void messageCentred(std::string_view text, std::string_view colour = {});
void clearMessageLine();
// A message the user must get to see (where a report went, why printing stopped): written on the
// message line from column 2 now, on the screen whatever the output device, and kept there until
// the next key. A field prompt or a menu that would write over it first shows it until a key is
// waiting (field editor, menu engine); the key wait forgets it when it takes a key.
void keepMessage(std::string_view text);
// The kept message, "" when none.
const std::string& keptMessage();
void forgetKeptMessage();

// Text helpers for fixed-width screens.
std::string padRight(std::string_view text, std::size_t width);  // cut or padded with blanks
std::string trimRight(std::string_view text);
std::string trim(std::string_view text);
std::string centred(std::string_view text, std::size_t width);

}  // namespace kv::screen
