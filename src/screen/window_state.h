// The window stack's records (see window.h for the routines).
#pragma once

#include <string>
#include <vector>

namespace kv::screen {

struct WindowRecord {
  int style = 0;
  int top = 0, left = 0, bottom = 0, right = 0;
  // The saved area runs from (top, left) to (savedBottom, savedRight): the window and, when
  // shadows were on at opening, the shadow's row and columns.
  int savedBottom = 0, savedRight = 0;
  std::string saved;  // the screen image under the saved area; empty: the record is free
  bool dimmable = true;
  bool open() const { return !saved.empty(); }
};

struct WindowStack {
  std::vector<WindowRecord> records;  // handle n is records[n - 1]; records are never removed

  // The record of a handle, or nullptr for 0, negative and unknown handles.
  WindowRecord* find(int handle) {
    if (handle < 1 || handle > count()) return nullptr;
    return &records[static_cast<std::size_t>(handle) - 1];
  }
  int count() const { return static_cast<int>(records.size()); }
};

// The pause between two frames of the opening and closing animations, so that the effect can
// be seen on a real terminal.
inline constexpr int kAnimationFrameMs = 8;

}  // namespace kv::screen
