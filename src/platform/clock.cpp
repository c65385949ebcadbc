/*
 * Derives time of day, weekday and calendar date from one count of local milliseconds, and reads
 * that count from the operating system. The three calendar methods depend on nowMs alone, so a
 * clock that overrides it gets them to match. They split off whole days by rounding down, which
 * keeps moments before 1970 in their proper day.
 */
#include "platform/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace kv::platform {

namespace {
constexpr std::int64_t kDayMs = 86'400'000;

// Days since 1970-01-01 to a civil date (proleptic Gregorian calendar).
LocalDate civilFromDays(std::int64_t z) {
  // Counts from 0000-03-01, so a leap day comes last in its year; January and February then belong
  // to the next civil year. Day 0 gives yoe 369, doy 306 and mp 10: 1 January 1970.
  z += 719468;
  std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  unsigned doe = static_cast<unsigned>(z - era * 146097);
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  unsigned mp = (5 * doy + 2) / 153;
  unsigned d = doy - (153 * mp + 2) / 5 + 1;
  unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

// Plain division rounds toward zero: -1 ms would land in day 0, not day -1.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
}  // namespace

double Clock::secondsSinceMidnight() const {
  std::int64_t ms = nowMs();
  return static_cast<double>(ms - floorDiv(ms, kDayMs) * kDayMs) / 1000.0;
}

int Clock::dayOfWeek() const {
  std::int64_t days = floorDiv(nowMs(), kDayMs);
  // 1970-01-01 was a Thursday (5 when Sunday is 1).
  return static_cast<int>(((days + 4) % 7 + 7) % 7) + 1;
}

LocalDate Clock::today() const { return civilFromDays(floorDiv(nowMs(), kDayMs)); }

std::int64_t SystemClock::nowMs() const {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  std::int64_t ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
  // The offset is the one in force at t, so daylight saving shifts the count.
  return ms + static_cast<std::int64_t>(local.tm_gmtoff) * 1000;
}

void SystemClock::sleepMs(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::int64_t SystemClock::steadyUs() const {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void SystemClock::sleepUs(std::int64_t us) {
  if (us > 0) std::this_thread::sleep_for(std::chrono::microseconds(us));
}

std::int64_t SystemClock::utcUs() const {
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

Clock& systemClock() {
  static SystemClock clock;
  return clock;
}

}  // namespace kv::platform
