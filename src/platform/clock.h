// Wall-clock time as the program uses it: local time of day, day of week, today's date, and
// sleeping. ManualClock (platform/headless.h) stands in for it in tests and never really sleeps.
// The table engine waits for other stations' locks through it too (steadyUs, sleepUs), so a test
// with a manual clock never waits for real and the engine itself touches no OS timer.
#pragma once

#include <cstdint>

namespace kv::platform {

struct LocalDate {
  int year = 1970, month = 1, day = 1;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since 1970-01-01 00:00 local time.
  virtual std::int64_t nowMs() const = 0;
  virtual void sleepMs(int ms) = 0;
  // A count of microseconds that only moves forward, for measuring waits (a wall clock set back
  // would stretch them). A clock without one measures by its own time of day.
  virtual std::int64_t steadyUs() const { return nowMs() * 1000; }
  // A pause of microseconds (a manual clock moves on by whole milliseconds, at least one).
  virtual void sleepUs(std::int64_t us) { sleepMs(static_cast<int>(us <= 1000 ? 1 : (us + 999) / 1000)); }
  // Microseconds since 1970-01-01 00:00 UTC: a stamp that is the same at every station whatever
  // its time zone (an index file's change counter). Local time serves a clock without one.
  virtual std::int64_t utcUs() const { return nowMs() * 1000; }

  double secondsSinceMidnight() const;
  int dayOfWeek() const;  // 1 = Sunday ... 7 = Saturday
  LocalDate today() const;
};

class SystemClock final : public Clock {
 public:
  std::int64_t nowMs() const override;
  void sleepMs(int ms) override;
  std::int64_t steadyUs() const override;
  void sleepUs(std::int64_t us) override;
  std::int64_t utcUs() const override;
};

// The system's clock, one for the process: the platform's wiring (platform.h) hands it out, and
// an engine made without a clock (tests, tools) uses it.
Clock& systemClock();

}  // namespace kv::platform
