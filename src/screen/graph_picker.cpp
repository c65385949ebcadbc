// The character grid of the memo editor: all 256 codes in four rows of 64, one of which the
// user picks with the arrows; the pick is typed into whatever is being edited by putting it
// into the keyboard buffer.
#include "screen/graph_picker.h"
#include "platform/keys.h"
#include "screen/colour_string.h"
#include "screen/draw.h"
#include "screen/key_wait.h"
#include "screen/runtime.h"
#include "screen/settings.h"
#include "screen/window.h"

namespace kv::screen {

namespace {

constexpr int kCols = 64, kRows = 4, kTop = 15, kLeft = 5;

// Grid positions of code c (1..256, 256 standing for code 0), counted from 1.
int gridRow(int c) { return (c - 1) / kCols + 1; }
int gridCol(int c) { return (c - 1) % kCols + 1; }

void drawCell(int c, std::uint8_t attr) {
  const char ch = static_cast<char>(c % 256);
  buffer().write(kTop + gridRow(c), kLeft + gridCol(c), std::string_view(&ch, 1), attr);
}

}  // namespace

void ZASCIILIST(std::string& cells) {
  if (cells.size() < 512) cells.resize(512, '\x07');
  for (int k = 1; k <= 256; ++k) cells[2 * static_cast<std::size_t>(k - 1)] = static_cast<char>(k % 256);
}

int ZGETGRAPH(bool show) {
  Runtime& r = rt();
  const platform::CursorShape shape = cursorShape();
  setCursorShape(platform::CursorShape::Hidden);
  const values::Value exploding = r.settings.set(slot::Exploding, false);

  int c = r.dialog.graphChar % 256 == 0 ? 256 : r.dialog.graphChar % 256;
  if (show) {
    setColour(r.settings.text(slot::StandardColour));
    const int handle = ZNEWWINDOW(1, 15, 5, 20, 70);
    std::string image(512, static_cast<char>(r.settings.number(slot::NormalAttr)));
    ZASCIILIST(image);
    buffer().restore(16, 6, 19, 69, image);

    int key = 0;
    for (;;) {
      drawCell(c, static_cast<std::uint8_t>(standardAttr() | 0x80));
      key = ZWAIT();
      drawCell(c, standardAttr());
      if (key == key::Enter || key == key::Esc) break;
      if (key == key::Right) c = gridCol(c) == kCols ? c - (kCols - 1) : c + 1;
      else if (key == key::Left) c = gridCol(c) == 1 ? c + (kCols - 1) : c - 1;
      else if (key == key::Up) c = gridRow(c) == 1 ? c + kCols * (kRows - 1) : c - kCols;
      else if (key == key::Down) c = gridRow(c) == kRows ? c - kCols * (kRows - 1) : c + kCols;
    }
    ZREVWINDOW(handle);
    if (key != r.settings.number(slot::CancelKey)) console().putKey(c % 256);
  } else {
    console().putKey(c % 256);
  }

  r.dialog.graphChar = c % 256;
  r.settings.set(slot::Exploding, exploding);
  setCursorShape(shape);
  return c % 256;
}

}  // namespace kv::screen
