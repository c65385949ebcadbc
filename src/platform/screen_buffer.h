// The 25 x 80 character screen as the program sees it: one code page 437 byte and one attribute
// byte (foreground + 16 x background, bit 7 blink) per cell. Everything the program draws lands
// here first; a Terminal shows the buffer when the program waits or ends a buffered update.
//
// Screen images are byte strings of char/attr pairs, row after row. Rectangles are clipped to the
// screen before saving, and restoring clips the same way, so an image saved from a rectangle that
// runs off the screen goes back exactly where it came from.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kv::platform {

constexpr int kRows = 25;
constexpr int kCols = 80;

enum class CursorShape { Hidden = 0, Underline = 1, Block = 2 };

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 7;
  bool operator==(const Cell&) const = default;
};

class ScreenBuffer {
 public:
  ScreenBuffer();

  Cell at(int row, int col) const;        // a blank cell outside the screen
  void set(int row, int col, Cell cell);  // ignored outside the screen
  // Writes text (code page 437 bytes) from (row, col) to the right, clipped at column 79.
  void write(int row, int col, std::string_view text, std::uint8_t attr);
  void fill(int top, int left, int bottom, int right, std::uint8_t ch, std::uint8_t attr);
  void setAttr(int top, int left, int bottom, int right, std::uint8_t attr);
  void clear(std::uint8_t attr);

  std::string save(int top, int left, int bottom, int right) const;
  // Writes the cells of image over the rectangle, as many as both hold.
  void restore(int top, int left, int bottom, int right, std::string_view image);

  // Scrolls the rectangle by n rows (n > 0 up, n < 0 down), blanking the rows uncovered.
  void scroll(int top, int left, int bottom, int right, int n, std::uint8_t attr);

  int cursorRow() const { return cursorRow_; }
  int cursorCol() const { return cursorCol_; }
  void setCursor(int row, int col);
  CursorShape cursorShape() const { return shape_; }
  void setCursorShape(CursorShape shape) { shape_ = shape; }

  // For tests and the terminal: the characters of a row, and one attribute.
  std::string rowText(int row) const;
  std::uint8_t attrAt(int row, int col) const { return at(row, col).attr; }

 private:
  Cell cells_[kRows][kCols];
  int cursorRow_ = 0, cursorCol_ = 0;
  CursorShape shape_ = CursorShape::Underline;
};

}  // namespace kv::platform
