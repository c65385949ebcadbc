// Numbers as fixed-width decimal text, the form N fields are stored in and STR() shows.
//
// Rounding is half away from zero on the decimal value the user meant: 2.675 is held as
// 2.67499999999999982236431605997495353221893310546875, so the scaled value gets a nudge of a few
// units in its last place before rounding, which turns such representation errors back into the
// half they stand for without moving any value that really lies below the half.
#include "values/number_format.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace kv::values {

namespace {

constexpr int kMaxDecimals = 15;

// The digits of |number| rounded to decimals, with the point; "" when it cannot be written.
std::string unsignedDigits(double magnitude, int decimals) {
  static constexpr double kPowers[kMaxDecimals + 1] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  double scaled = magnitude * kPowers[decimals];
  if (scaled < 9.0e18) {
    double nudged = scaled + 0.5 + scaled * 4 * DBL_EPSILON;
    auto whole = static_cast<std::uint64_t>(std::floor(nudged));
    std::string digits = std::to_string(whole);
    if (decimals > 0) {
      if (static_cast<int>(digits.size()) <= decimals)
        digits.insert(0, static_cast<std::size_t>(decimals + 1 - digits.size()), '0');
      digits.insert(digits.size() - static_cast<std::size_t>(decimals), 1, '.');
    }
    return digits;
  }
  // Beyond exact integers the binary value is all there is: print it as it stands.
  char buffer[400];
  int n = std::snprintf(buffer, sizeof buffer, "%.*f", decimals, magnitude);
  return n > 0 && n < static_cast<int>(sizeof buffer) ? std::string(buffer, static_cast<std::size_t>(n))
                                                      : std::string();
}

}  // namespace

std::string formatNumber(double number, int width, int decimals) {
  if (width <= 0) return {};
  decimals = std::clamp(decimals, 0, kMaxDecimals);
  if (!std::isfinite(number)) return std::string(static_cast<std::size_t>(width), '*');
  std::string digits = unsignedDigits(std::fabs(number), decimals);
  if (digits.empty()) return std::string(static_cast<std::size_t>(width), '*');
  bool negative = number < 0 && digits.find_first_not_of("0.") != std::string::npos;
  std::string text = negative ? "-" + digits : digits;
  // A fraction too wide by its leading zero still fits without it (".50" in three columns).
  if (static_cast<int>(text.size()) > width && digits.size() > 1 && digits[0] == '0' && digits[1] == '.')
    text = negative ? "-" + digits.substr(1) : digits.substr(1);
  if (static_cast<int>(text.size()) > width) return std::string(static_cast<std::size_t>(width), '*');
  return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

double parseNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::size_t start = i;
  bool point = false;
  while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || (text[i] == '.' && !point))) {
    if (text[i] == '.') point = true;
    ++i;
  }
  double value = 0;
  if (i > start && !(i - start == 1 && point)) {
    auto [ptr, ec] = std::from_chars(text.data() + start, text.data() + i, value);
    if (ec == std::errc::result_out_of_range) value = HUGE_VAL;
    else if (ec != std::errc()) value = 0;
    (void)ptr;
  }
  return negative ? -value : value;
}

}  // namespace kv::values
