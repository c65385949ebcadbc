// Dates as the user sees and types them (the date format of start-up) and as tables store them.
//
// The format is read as a pattern: "mm", "dd", "yy" and "yyyy" (any letter case) are the parts,
// every other character is a separator shown as it stands. Typed text is read position by
// position against that pattern, so "01/15/25" and " 1/15/25" are the same day.
#include "values/date_format.h"

#include "values/text_case.h"

#include <vector>

namespace kv::values {

namespace {

enum class Part { Literal, Month, Day, Year2, Year4 };

struct Piece {
  Part part;
  char literal;  // for Literal
  int width() const { return part == Part::Literal ? 1 : part == Part::Year4 ? 4 : 2; }
};

bool startsWithNoCase(std::string_view text, std::size_t at, std::string_view word) {
  if (text.size() - at < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (lowerAscii(text[at + i]) != word[i]) return false;
  }
  return true;
}

std::vector<Piece> piecesOf(std::string_view format) {
  std::vector<Piece> pieces;
  for (std::size_t i = 0; i < format.size();) {
    if (startsWithNoCase(format, i, "yyyy")) pieces.push_back({Part::Year4, 0}), i += 4;
    else if (startsWithNoCase(format, i, "yy")) pieces.push_back({Part::Year2, 0}), i += 2;
    else if (startsWithNoCase(format, i, "mm")) pieces.push_back({Part::Month, 0}), i += 2;
    else if (startsWithNoCase(format, i, "dd")) pieces.push_back({Part::Day, 0}), i += 2;
    else pieces.push_back({Part::Literal, format[i]}), ++i;
  }
  return pieces;
}

void appendNumber(std::string& out, int value, int width) {
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < width) out.append(static_cast<std::size_t>(width) - digits.size(), '0');
  out += digits.substr(digits.size() > static_cast<std::size_t>(width) ? digits.size() - static_cast<std::size_t>(width)
                                                                       : 0);
}

// Reads one part: digits with blanks around them; -1 when it holds anything else or is empty.
// digitCount receives how many digits were typed.
int readPart(std::string_view field, int* digitCount) {
  int value = 0, digits = 0;
  bool ended = false;  // a blank after the digits: only blanks may follow
  for (char c : field) {
    if (c == ' ') {
      if (digits > 0) ended = true;
    } else if (c >= '0' && c <= '9' && !ended) {
      value = value * 10 + (c - '0');
      ++digits;
    } else {
      return -1;
    }
  }
  *digitCount = digits;
  return digits == 0 ? -1 : value;
}

int windowedYear(int twoDigits, int currentYear) {
  int low = currentYear - 50;
  int year = low - ((low % 100) + 100) % 100 + twoDigits;
  return year < low ? year + 100 : year;
}

}  // namespace

// The pieces of the format last shown: a report shows every date in the same format, and
// splitting it again for each date would cost more than the date's text.
const std::vector<Piece>& lastPieces(const std::string& format) {
  thread_local std::string last;
  thread_local std::vector<Piece> pieces = piecesOf(last);
  if (format != last) {
    pieces = piecesOf(format);
    last = format;
  }
  return pieces;
}

std::string formatDate(Date date, const DateSettings& dates) {
  Ymd ymd = date.ymd();
  std::string out;
  for (const Piece& p : lastPieces(dates.format)) {
    if (p.part == Part::Literal) {
      out += p.literal;
    } else if (date.blank()) {
      out.append(static_cast<std::size_t>(p.width()), ' ');
    } else {
      int v = p.part == Part::Month ? ymd.month : p.part == Part::Day ? ymd.day : ymd.year;
      appendNumber(out, v, p.width());
    }
  }
  return out;
}

std::optional<Date> parseDate(std::string_view text, const DateSettings& dates) {
  std::vector<Piece> pieces = piecesOf(dates.format);
  std::size_t total = 0;
  for (const Piece& p : pieces) total += static_cast<std::size_t>(p.width());
  if (text.size() > total && text.find_first_not_of(' ', total) != std::string_view::npos) return std::nullopt;
  std::string padded(text.substr(0, std::min(text.size(), total)));
  padded.resize(total, ' ');

  // All blanks in the digit positions is the blank date.
  bool anyDigitPart = false;
  std::size_t at = 0;
  for (const Piece& p : pieces) {
    std::string_view field = std::string_view(padded).substr(at, static_cast<std::size_t>(p.width()));
    if (p.part != Part::Literal && field.find_first_not_of(' ') != std::string_view::npos) anyDigitPart = true;
    at += static_cast<std::size_t>(p.width());
  }
  if (!anyDigitPart) return Date{};

  int year = -1, month = -1, day = -1;
  at = 0;
  for (const Piece& p : pieces) {
    std::string_view field = std::string_view(padded).substr(at, static_cast<std::size_t>(p.width()));
    at += static_cast<std::size_t>(p.width());
    if (p.part == Part::Literal) continue;  // separators are not checked: the editor keeps them
    int digits = 0;
    int v = readPart(field, &digits);
    if (v < 0) return std::nullopt;
    switch (p.part) {
      case Part::Month: month = v; break;
      case Part::Day: day = v; break;
      case Part::Year2:
      case Part::Year4: year = digits <= 2 ? windowedYear(v, dates.currentYear) : v; break;
      case Part::Literal: break;
    }
  }
  if (year < 0 || month < 0 || day < 0) return std::nullopt;
  return Date::fromYmd(year, month, day);
}

std::string dateToStorage(Date date) {
  if (date.blank()) return std::string(8, ' ');
  Ymd ymd = date.ymd();
  // A year that does not fit four digits (reckoned past the calendar's ends) is stored blank,
  // never as other digits or a minus sign in a date field.
  if (ymd.year < 0 || ymd.year > 9999) return std::string(8, ' ');
  std::string out;
  appendNumber(out, ymd.year, 4);
  appendNumber(out, ymd.month, 2);
  appendNumber(out, ymd.day, 2);
  return out;
}

std::optional<Date> dateFromStorage(std::string_view text) {
  if (text.find_first_not_of(' ') == std::string_view::npos || (text.size() == 8 && text == "00000000")) return Date{};
  if (text.size() != 8) return std::nullopt;
  int v[3] = {0, 0, 0};
  const int widths[3] = {4, 2, 2};
  std::size_t at = 0;
  for (int k = 0; k < 3; ++k) {
    for (int i = 0; i < widths[k]; ++i, ++at) {
      char c = text[at];
      if (c < '0' || c > '9') return std::nullopt;
      v[k] = v[k] * 10 + (c - '0');
    }
  }
  return Date::fromYmd(v[0], v[1], v[2]);
}

}  // namespace kv::values
