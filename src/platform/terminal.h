// What the program needs from a terminal: show a screen buffer, and deliver decoded keys.
// The real one runs on ncursesw; tests use HeadlessTerminal, which plays a key script against
// a manual clock. Keys are the program's key codes (platform/keys.h).
#pragma once

#include <optional>

#include "platform/screen_buffer.h"

namespace kv::platform {

class Terminal {
 public:
  virtual ~Terminal() = default;

  // Makes the terminal show buf (characters, attributes, cursor position and shape).
  virtual void present(const ScreenBuffer& buf) = 0;
  // Waits until a key is available or timeoutMs passed (timeoutMs < 0: no limit, 0: just look).
  // Returns true when a key is available; the key is not taken.
  virtual bool waitForKey(int timeoutMs) = 0;
  // Takes the next available key, if any, without waiting.
  virtual std::optional<int> takeKey() = 0;
  // Whether the display shows colours (false on a monochrome terminal).
  virtual bool hasColour() const = 0;
  virtual void bell() = 0;
  // Puts the terminal back in its normal state; safe to call more than once.
  virtual void shutdown() = 0;
};

}  // namespace kv::platform
