// The screen buffer and the keyboard together, as every screen uses them: drawing goes into the
// buffer, and the terminal is brought up to date when a buffered update ends or before the
// program waits for a key, so each step of the program reaches the terminal as one update.
//
// Keys pass through a type-ahead buffer. The program can put keys into it (a pick list hands
// back the key that closed a message box, a menu puts back an arrow for its neighbour) and peek
// at the next key without taking it; put keys come out before the terminal's.
#pragma once

#include <deque>
#include <optional>

#include "platform/clock.h"
#include "platform/screen_buffer.h"
#include "platform/terminal.h"

namespace kv::platform {

class Console {
 public:
  Console(Terminal& terminal, Clock& clock) : terminal_(terminal), clock_(clock) {}

  ScreenBuffer& screen() { return screen_; }
  const ScreenBuffer& screen() const { return screen_; }
  Terminal& terminal() { return terminal_; }
  Clock& clock() { return clock_; }

  // Buffered display: nothing reaches the terminal between begin and the matching end.
  void beginDisplay() { ++depth_; }
  void endDisplay();
  // Shows the buffer now unless a buffered update is open.
  void show();

  // Type-ahead buffer.
  void setTypeAhead(int size) { capacity_ = size; }
  int typeAhead() const { return capacity_; }
  bool putKey(int key);  // false when the buffer is full
  void clearKeys() { pending_.clear(); }
  // The next key waiting, without taking it; 0 when none is waiting. Does not wait.
  int peekKey();
  // Waits up to timeoutMs (< 0: no limit) for a key to be waiting; true when one is.
  bool waitKey(int timeoutMs);
  // Takes the next key, waiting up to timeoutMs (< 0: no limit); nullopt after the time-out.
  std::optional<int> readKey(int timeoutMs);
  // The last key taken by readKey (0 before the first).
  int lastKey() const { return lastKey_; }
  void setLastKey(int key) { lastKey_ = key; }

 private:
  Terminal& terminal_;
  Clock& clock_;
  ScreenBuffer screen_;
  int depth_ = 0;
  int capacity_ = 15;
  std::deque<int> pending_;
  int lastKey_ = 0;
};

// Begins a buffered update for the lifetime of the object.
class DisplayBatch {
 public:
  explicit DisplayBatch(Console& console) : console_(console) { console_.beginDisplay(); }
  ~DisplayBatch() { console_.endDisplay(); }
  DisplayBatch(const DisplayBatch&) = delete;
  DisplayBatch& operator=(const DisplayBatch&) = delete;

 private:
  Console& console_;
};

}  // namespace kv::platform
