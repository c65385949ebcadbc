// The window stack: opening saves the area a window covers (with its shadow), closing puts it
// back, so every close restores the background that was there when the window opened as long
// as windows close in the reverse order of opening. Records are freed, never removed, and the
// lowest free record is reused, so handles stay small and the highest open handle is normally
// the topmost window.
#include "screen/window.h"

#include <algorithm>

#include "screen/colour_string.h"
#include "screen/draw.h"
#include "screen/runtime.h"
#include "screen/settings.h"

namespace kv::screen {

namespace {

WindowRecord* openRecord(int handle) {
  WindowRecord* w = rt().windows.find(handle);
  return w && w->open() ? w : nullptr;
}

void restoreSaved(const WindowRecord& w) { buffer().restore(w.top, w.left, w.savedBottom, w.savedRight, w.saved); }

// Eight frames shrinking from the saved area towards its centre; the window's contents stay
// inside the shrinking frame and the background shows around it.
void implode(const WindowRecord& w) {
  const std::string border = ZWINBORDER(w.style);
  const std::uint8_t attr = attrOf(rt().settings.text(slot::FrameColour));
  double t = w.top, l = w.left, b = w.savedBottom, r = w.savedRight;
  const double dv = (b - t) * 0.05, dh = (r - l) * 0.05;
  for (int step = 0; step < 8; ++step) {
    t += dv;
    b -= dv;
    l += dh;
    r -= dh;
    const int top = static_cast<int>(t), left = static_cast<int>(l);
    const int bottom = static_cast<int>(b), right = static_cast<int>(r);
    {
      platform::DisplayBatch batch(console());
      platform::ScreenBuffer& buf = buffer();
      std::string inside;
      if (bottom - top >= 2 && right - left >= 2) inside = buf.save(top + 1, left + 1, bottom - 1, right - 1);
      restoreSaved(w);
      drawBox(top, left, bottom, right, border, attr, false);
      if (!inside.empty()) buf.restore(top + 1, left + 1, bottom - 1, right - 1, inside);
    }
    rt().os.clock->sleepMs(kAnimationFrameMs);
  }
}

}  // namespace

int ZNEWWINDOW(int style, int top, int left, int bottom, int right, bool dimmable) {
  WindowStack& stack = rt().windows;
  int handle = 1;
  while (handle <= stack.count() && stack.find(handle)->open()) ++handle;
  if (handle > stack.count()) stack.records.emplace_back();
  WindowRecord& w = *stack.find(handle);

  const bool shadows = rt().settings.flag(slot::Shadows);
  w.style = style;
  w.top = top;
  w.left = left;
  w.bottom = bottom;
  w.right = right;
  w.savedBottom = shadows ? bottom + 1 : bottom;
  w.savedRight = !shadows || right >= 79 ? right : (right == 78 ? 79 : right + 2);
  w.saved = buffer().save(top, left, w.savedBottom, w.savedRight);
  // An area wholly off the screen saves nothing; a record still has to read as open.
  if (w.saved.empty()) w.saved = std::string("\0\0", 2);
  w.dimmable = dimmable;

  ZWINDOW(style, top, left, bottom, right);
  return handle;
}

void ZREVWINDOW(int handle) {
  WindowRecord* w = openRecord(handle);
  if (!w) return;
  if (rt().settings.flag(slot::Exploding)) implode(*w);
  restoreSaved(*w);
  setColour(rt().settings.text(slot::StandardColour));
  w->saved.clear();
}

void ZRELWINDOW() {
  for (int h = rt().windows.count(); h >= 1; --h) {
    if (openRecord(h)) {
      ZREVWINDOW(h);
      return;
    }
  }
}

void ZREFWINDOW(int handle) {
  if (handle < 1) return;
  for (int h = std::min(handle, rt().windows.count()); h >= 1; --h) {
    if (const WindowRecord* w = openRecord(h)) {
      values::Value exploding = rt().settings.set(slot::Exploding, false);
      ZWINDOW(w->style, w->top, w->left, w->bottom, w->right);
      rt().settings.set(slot::Exploding, exploding);
      return;
    }
  }
}

void ZFWINDOW(int handle) {
  const WindowRecord* w = openRecord(handle);
  if (!w) return;
  platform::ScreenBuffer& buf = buffer();
  std::string image = buf.save(w->top, w->left, w->bottom, w->right);
  if (rt().settings.flag(slot::ColourDisplay)) {
    ZPREWINC(image, rt().settings.number(slot::InactiveAttr), image.size());
    restoreSaved(*w);  // takes the shadow away
  } else {
    ZPREWINM(image, image.size());
  }
  buf.restore(w->top, w->left, w->bottom, w->right, image);
}

void ZFIXCOLOR(int handle) {
  const int count = rt().windows.count();
  if (handle < 1 || handle > count) handle = count;
  for (int h = handle; h >= 1; --h) {
    const WindowRecord* w = openRecord(h);
    if (w && w->dimmable) {
      ZFWINDOW(h);
      return;
    }
  }
}

std::array<int, 4> ZWINCOORD(int handle) {
  const WindowRecord* w = rt().windows.find(handle);
  if (!w) return {0, 0, 0, 0};
  return {w->top, w->left, w->bottom, w->right};
}

}  // namespace kv::screen
