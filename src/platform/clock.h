// Wall-clock time as the program uses it: local time of day, day of week, today's date, and
// sleeping. ManualClock (platform/headless.h) stands in for it in tests and never really sleeps.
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

  double secondsSinceMidnight() const;
  int dayOfWeek() const;  // 1 = Sunday ... 7 = Saturday
  LocalDate today() const;
};

class SystemClock final : public Clock {
 public:
  std::int64_t nowMs() const override;
  void sleepMs(int ms) override;
};

}  // namespace kv::platform
