/*
 * Plays queued keys against simulated time. The script builders store each key with its delay;
 * waitForKey wears down the front key's delay by moving the caller's clock, and takeKey releases a
 * key only once its delay is zero. Waits on an empty queue add up until ScriptEnded is thrown.
 */
#include "platform/headless.h"

namespace kv::platform {

namespace {
// Counts days from 1 January 1970, with years starting in March so that a leap day comes last:
// that date is day 306 of 1969 and gives 0.
std::int64_t daysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  unsigned yoe = static_cast<unsigned>(y - era * 400);
  unsigned doy = static_cast<unsigned>((153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1);
  unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}
// A script that waits this long with nothing left to play has ended: the program is idling
// through time-outs (a blanked screen waits forever) and the test would never finish.
constexpr std::int64_t kIdleLimitMs = 7LL * 86'400'000;
}  // namespace

ManualClock::ManualClock(int year, int month, int day, int hour, int minute, int second) {
  set(year, month, day, hour, minute, second);
}

void ManualClock::set(int year, int month, int day, int hour, int minute, int second) {
  now_ = (daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second) * 1000;
}

HeadlessTerminal& HeadlessTerminal::press(int key) {
  script_.push_back({key, nextDelay_});
  nextDelay_ = 0;
  return *this;
}

HeadlessTerminal& HeadlessTerminal::type(std::string_view text) {
  // Unsigned, so that a high byte such as 0xFF stays 255 and does not become -1, which is F2.
  for (char c : text) press(static_cast<unsigned char>(c));
  return *this;
}

HeadlessTerminal& HeadlessTerminal::after(std::int64_t ms) {
  nextDelay_ += ms;
  return *this;
}

void HeadlessTerminal::present(const ScreenBuffer& buf) {
  shown_ = buf;
  ++presents;
}

bool HeadlessTerminal::waitForKey(int timeoutMs) {
  if (script_.empty()) {
    if (timeoutMs < 0 || idleMs_ > kIdleLimitMs) throw ScriptEnded();
    clock_.advance(timeoutMs);
    idleMs_ += timeoutMs;
    return false;
  }
  Scripted& next = script_.front();
  if (next.delayMs == 0) return true;
  // A 500 ms delay under 200 ms time-outs fails twice, then succeeds after 100 ms; a delay equal
  // to the time-out succeeds.
  if (timeoutMs >= 0 && next.delayMs > timeoutMs) {
    clock_.advance(timeoutMs);
    next.delayMs -= timeoutMs;
    return false;
  }
  clock_.advance(next.delayMs);
  next.delayMs = 0;
  return true;
}

std::optional<int> HeadlessTerminal::takeKey() {
  if (script_.empty() || script_.front().delayMs > 0) return std::nullopt;
  int k = script_.front().key;
  script_.pop_front();
  return k;
}

}  // namespace kv::platform
