// Moving and resizing a window with the cursor keys: the user first moves the cursor freely to
// choose the corner nearest to it, then moves that corner one cell at a time. The window's
// interior comes along, padded with blanks so that it can fill any larger interior.
#include <algorithm>
#include <cstdlib>

#include "platform/keys.h"
#include "screen/draw.h"
#include "screen/key_wait.h"
#include "screen/runtime.h"
#include "screen/settings.h"
#include "screen/window.h"

namespace kv::screen {

namespace {

constexpr std::size_t kInteriorCells = 2000;
constexpr int kLastCursorRow = 22;

void message(std::string_view text) { say(ZMSGLINE(), 2, padRight(text, 78)); }

struct Rect {
  int top, left, bottom, right;
};

// The screen under the window, the window's frame at rect and its interior, as one update.
void showFrame(const std::string& screenImage, const Rect& rc, const std::string& border, bool fill,
               const std::string& interior) {
  platform::ScreenBuffer& buf = buffer();
  buf.restore(0, 0, platform::kRows - 1, platform::kCols - 1, screenImage);
  drawBox(rc.top, rc.left, rc.bottom, rc.right, border, attrOf(rt().settings.text(slot::FrameColour)), fill);
  buf.restore(rc.top + 1, rc.left + 1, rc.bottom - 1, rc.right - 1, interior);
}

}  // namespace

bool ZNEWPOS(bool freeMove) {
  for (;;) {
    const int key = ZWAIT();
    if (key == key::Esc) return false;
    if (key == key::Enter) return true;
    int row = buffer().cursorRow(), col = buffer().cursorCol();
    switch (key) {
      case key::Up: row = std::max(row - 1, 0); break;
      case key::Down: row = std::min(row + 1, kLastCursorRow); break;
      case key::Left: col = std::max(col - 1, 0); break;
      case key::Right: col = std::min(col + 1, platform::kCols - 1); break;
      default: break;
    }
    setCursor(row, col);
    if (!freeMove) return true;
  }
}

int ZWINRESIZE(int handle) {
  WindowRecord* w = rt().windows.find(handle);
  if (!w || !w->open()) return handle;
  Runtime& r = rt();
  platform::ScreenBuffer& buf = buffer();

  const int style = w->style;
  const bool dimmable = w->dimmable;
  Rect rc{w->top, w->left, w->bottom, w->right};
  const values::Value exploding = r.settings.set(slot::Exploding, false);
  const int centreRow = static_cast<int>((rc.top + rc.bottom) * 0.5);
  const int centreCol = static_cast<int>((rc.left + rc.right) * 0.5);
  const std::string border = ZWINBORDER(style);

  std::string interior = buf.save(rc.top + 1, rc.left + 1, rc.bottom - 1, rc.right - 1);
  const char normal = static_cast<char>(r.settings.number(slot::NormalAttr));
  while (interior.size() < kInteriorCells * 2) {
    interior.push_back(' ');
    interior.push_back(normal);
  }

  // The key wait shows its idle cursor; during the move it is the insert-shaped one.
  const platform::CursorShape shape = cursorShape();
  const platform::CursorShape idle = r.keyWait.idleCursor;
  r.keyWait.idleCursor = platform::CursorShape::Block;
  setCursorShape(platform::CursorShape::Block);
  ZREVWINDOW(handle);
  const std::string screenImage = buf.save(0, 0, platform::kRows - 1, platform::kCols - 1);

  for (;;) {
    {
      platform::DisplayBatch batch(console());
      showFrame(screenImage, rc, border, true, interior);
      message("Move cursor to new corner then press Enter");
      setCursor(centreRow, centreCol);
    }
    if (!ZNEWPOS(true)) break;

    int row = buf.cursorRow(), col = buf.cursorCol();
    const int cornerRow = std::abs(row - rc.top) < std::abs(row - rc.bottom) ? rc.top : rc.bottom;
    const int cornerCol = std::abs(col - rc.left) < std::abs(col - rc.right) ? rc.left : rc.right;
    {
      platform::DisplayBatch batch(console());
      message("Use arrows to move corner to desired position");
      setCursor(cornerRow, cornerCol);
    }
    while (ZNEWPOS(false)) {
      row = buf.cursorRow();
      col = buf.cursorCol();
      (std::abs(row - rc.top) < std::abs(row - rc.bottom) ? rc.top : rc.bottom) = row;
      (std::abs(col - rc.left) < std::abs(col - rc.right) ? rc.left : rc.right) = col;
      platform::DisplayBatch batch(console());
      showFrame(screenImage, rc, border, false, interior);
      // The screen image predates the hint; keep it in view while the corner moves.
      message("Use arrows to move corner to desired position");
      setCursor(row, col);
    }
  }

  buf.restore(0, 0, platform::kRows - 1, platform::kCols - 1, screenImage);
  const int moved = ZNEWWINDOW(style, rc.top, rc.left, rc.bottom, rc.right, dimmable);
  buf.restore(rc.top + 1, rc.left + 1, rc.bottom - 1, rc.right - 1, interior);
  r.settings.set(slot::Exploding, exploding);
  r.keyWait.idleCursor = idle;
  setCursorShape(shape);
  return moved;
}

}  // namespace kv::screen
