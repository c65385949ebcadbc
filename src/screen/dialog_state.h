// State kept between calls by the message box, the alert tones, the progress bar and the
// character grid.
#pragma once

namespace kv::screen {

struct DialogArea {
  int top = 10, left = 5, lastRow = 21, right = 75;
  bool operator==(const DialogArea&) const = default;
};

struct DialogState {
  DialogArea area;
  bool errorBeep = true, alertBeep = true, fieldBeep = true;
  int progressHandle = 0;  // 0 when no progress window is open
  bool progressExploding = false;
  double progressNext = 0;  // record number at which the bar is next extended
  int progressCol = 12;     // screen column of the bar's next cell
  int graphChar = 220;      // last character chosen in the character grid
};

}  // namespace kv::screen
