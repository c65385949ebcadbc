// The window stack's records (see window.h for the routines).
#pragma once

#include <string>
#include <vector>

namespace kv::screen {

struct WindowRecord {
  int style = 0;
  int top = 0, left = 0, bottom = 0, right = 0;
  int savedBottom = 0, savedRight = 0;
  std::string saved;  // empty: the record is free
  bool dimmable = true;
  bool open() const { return !saved.empty(); }
};

struct WindowStack {
  std::vector<WindowRecord> records;  // handle n is records[n - 1]
};

}  // namespace kv::screen
