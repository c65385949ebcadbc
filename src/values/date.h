// Calendar dates as the tables hold them: a day, or blank. Stored as a Julian day number so that
// date arithmetic is plain integer arithmetic; 0 is the blank date.
#pragma once

#include <cstdint>
#include <optional>

namespace kv::values {

struct Ymd {
  int year = 0, month = 0, day = 0;
  bool operator==(const Ymd&) const = default;
};

class Date {
 public:
  Date() = default;  // blank
  // nullopt for an impossible date (month 13, 30 February ...).
  static std::optional<Date> fromYmd(int year, int month, int day);
  static Date fromJulian(std::int32_t jdn) {
    Date d;
    d.jdn_ = jdn;
    return d;
  }

  bool blank() const { return jdn_ == 0; }
  std::int32_t julian() const { return jdn_; }
  Ymd ymd() const;        // {0, 0, 0} when blank
  int dayOfWeek() const;  // 1 = Sunday ... 7 = Saturday; 0 when blank

  Date plusDays(int n) const { return blank() ? *this : fromJulian(jdn_ + n); }
  auto operator<=>(const Date&) const = default;  // NOLINT(modernize-use-nullptr): misread in a defaulted <=>

 private:
  std::int32_t jdn_ = 0;
};

bool isLeapYear(int year);
int daysInMonth(int year, int month);

}  // namespace kv::values
