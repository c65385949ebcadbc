// A terminal with no terminal: it keeps what was presented and plays a script of keys against a
// manual clock. When the program waits with a time-out and the next scripted key is later (or
// there is none), the clock jumps forward by the time-out at once, so no test sleeps. When the
// script is used up and the program waits without limit, ScriptEnded is thrown: the test is over.
#pragma once

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/terminal.h"

namespace kv::platform {

class ManualClock final : public Clock {
 public:
  // Starts at the given local date and time.
  explicit ManualClock(int year = 2026, int month = 12, int day = 21, int hour = 10, int minute = 0, int second = 0);
  std::int64_t nowMs() const override { return now_; }
  void sleepMs(int ms) override { advance(ms); }
  void advance(std::int64_t ms) { now_ += ms; }
  void set(int year, int month, int day, int hour, int minute, int second);

 private:
  std::int64_t now_ = 0;
};

struct ScriptEnded : std::runtime_error {
  ScriptEnded() : std::runtime_error("key script ended while the program waited for a key") {}
};

class HeadlessTerminal final : public Terminal {
 public:
  explicit HeadlessTerminal(ManualClock& clock, bool colour = true) : clock_(clock), colour_(colour) {}

  // Script building: keys arrive in order; after(ms) delays the next key by ms of clock time.
  HeadlessTerminal& press(int key);
  HeadlessTerminal& type(std::string_view cp437Text);
  HeadlessTerminal& after(std::int64_t ms);
  std::size_t keysLeft() const { return script_.size(); }

  void present(const ScreenBuffer& buf) override;
  bool waitForKey(int timeoutMs) override;
  std::optional<int> takeKey() override;
  bool hasColour() const override { return colour_; }
  void bell() override { ++bells; }
  void shutdown() override { shutDown = true; }

  // What the user saw last, and how often the screen was updated.
  const ScreenBuffer& shown() const { return shown_; }
  int presents = 0;
  int bells = 0;
  bool shutDown = false;

 private:
  struct Scripted {
    int key;
    std::int64_t delayMs;
  };
  ManualClock& clock_;
  bool colour_;
  std::deque<Scripted> script_;
  std::int64_t nextDelay_ = 0;
  std::int64_t idleMs_ = 0;  // clock time spent waiting with nothing left to play
  ScreenBuffer shown_;
};

}  // namespace kv::platform
