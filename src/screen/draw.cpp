/*
 * Drawing helpers over the one screen buffer held by the runtime's console, with text functions
 * that fit strings to a width. Text without a colour of its own takes the standard attribute in
 * force at the moment of drawing, so a later setColour does not alter what is already there. The
 * message-line functions look up the row on each call and so follow a changed ZMSGLINE.
 */
#include "screen/draw.h"

#include "screen/colour_string.h"
#include "screen/runtime.h"

namespace kv::screen {

platform::Console& console() { return rt().console; }
platform::ScreenBuffer& buffer() { return rt().console.screen(); }

// The cursor is left just behind the text: five characters at column 2 put it at column 7.
void sayAttr(int row, int col, std::string_view text, std::uint8_t attr) {
  buffer().write(row, col, text, attr);
  buffer().setCursor(row, col + static_cast<int>(text.size()));
}

void say(int row, int col, std::string_view text) { sayAttr(row, col, text, standardAttr()); }

void sayIn(int row, int col, std::string_view text, std::string_view colour) {
  sayAttr(row, col, text, attrOf(colour));
}

void clearScreen() {
  buffer().clear(standardAttr());
  buffer().setCursor(0, 0);
}

void clearRect(int top, int left, int bottom, int right) {
  buffer().fill(top, left, bottom, right, ' ', standardAttr());
}

void setCursor(int row, int col) { buffer().setCursor(row, col); }
void setCursorShape(platform::CursorShape shape) { buffer().setCursorShape(shape); }
platform::CursorShape cursorShape() { return buffer().cursorShape(); }

int ZMSGLINE() { return rt().messageRow; }
int ZMSGLINE(int row) {
  rt().messageRow = row;
  return row;
}

// This writes to the buffer directly and, unlike say, does not set the cursor.
void messageCentred(std::string_view text, std::string_view colour) {
  int row = ZMSGLINE();
  std::uint8_t attr = colour.empty() ? standardAttr() : attrOf(colour);
  buffer().write(row, 0, centred(text, 80), attr);
}

void clearMessageLine() { clearRect(ZMSGLINE(), 0, ZMSGLINE(), 79); }

// Padding to 77 cells wipes the rest of a longer earlier message. The text is kept at full length;
// just the copy on the screen is cut.
void keepMessage(std::string_view text) {
  rt().keptMessage = std::string(text);
  say(ZMSGLINE(), 2, padRight(text, 77));
  console().show();
}

const std::string& keptMessage() { return rt().keptMessage; }

// The stored text is dropped, but the message line itself is not cleared.
void forgetKeptMessage() { rt().keptMessage.clear(); }

std::string padRight(std::string_view text, std::size_t width) {
  std::string s(text.substr(0, width));
  s.resize(width, ' ');
  return s;
}

std::string trimRight(std::string_view text) {
  auto end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

std::string trim(std::string_view text) {
  auto begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return {};
  return trimRight(text.substr(begin));
}

// The text is cut first, so the unsigned subtraction cannot wrap. An odd blank goes to the right:
// "ABC" in 8 cells gets 2 blanks before and 3 after.
std::string centred(std::string_view text, std::size_t width) {
  std::string t(text.substr(0, width));
  std::size_t left = (width - t.size()) / 2;
  std::string s(left, ' ');
  s += t;
  s.resize(width, ' ');
  return s;
}

}  // namespace kv::screen
