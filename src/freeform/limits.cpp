/*
 * Turns typed column limits into stored text, reads them back into a comparable form and tests
 * records against them. limitsInOrder and limitsToStore work on the form's values; the stored
 * texts come back through WSEEK1, which LimitTest calls once for each limit that is set. For each
 * record passes evaluates the column, brings the value to the same form with columnValue and hands
 * it to compareWithLimit. Numbers compare as doubles, dates as their storage text.
 */
#include "freeform/limits.h"

#include <algorithm>

#include "screen/draw.h"
#include "table/field.h"
#include "values/date_format.h"
#include "values/number_format.h"
#include "values/picture.h"

namespace kv::freeform {

using values::Value;

namespace {

std::string textOf(const Value& v) { return v.isText() ? v.text() : std::string(); }

// Removes inner blanks as well as outer ones, so "1 250" becomes "1250" before it is parsed or
// stored.
std::string withoutBlanks(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

// Text that does not parse gives the storage form of a blank date, not an error.
std::string dateText(std::string_view typed, const values::DateSettings& dates) {
  const std::optional<values::Date> d = values::parseDate(typed, dates);
  return values::dateToStorage(d.value_or(values::Date{}));
}

// The limit as the form holds it, in the text it is stored as ("" for no limit).
std::string limitText(const ColumnSpec& column, const Value& typed, const values::DateSettings& dates) {
  if (column.type == "D") {
    const values::Date d = typed.isDate() ? typed.date() : values::Date{};
    return d.blank() ? std::string() : values::formatDate(d, dates);
  }
  if (column.type == "N") return withoutBlanks(textOf(typed));
  return screen::trimRight(textOf(typed));
}

// Less, for the order test of two limits that are both set.
bool lessThan(const ColumnSpec& column, const Value& a, const Value& b) {
  if (column.type == "N")
    return values::parseNumber(withoutBlanks(textOf(a))) < values::parseNumber(withoutBlanks(textOf(b)));
  if (column.type == "D") return a.date() < b.date();
  return screen::trimRight(textOf(a)) < screen::trimRight(textOf(b));
}

// A numeric limit is held as text here, so "0" counts as set and only an empty or blank text means
// no limit.
bool isSet(const ColumnSpec& column, const Value& v) {
  if (column.type == "D") return v.isDate() && !v.date().blank();
  return !screen::trim(textOf(v)).empty();
}

}  // namespace

// Only the common length is compared, so a value that begins with the limit equals it: "SMITHSON"
// against "SMITH" gives 0, while "SMI" against "SMITH" gives -1. An empty limit equals every
// value.
int compareTextWithLimit(std::string_view value, std::string_view limit) {
  const std::size_t n = std::min(value.size(), limit.size());
  if (const int c = value.substr(0, n).compare(limit.substr(0, n)); c != 0) return c < 0 ? -1 : 1;
  return value.size() >= limit.size() ? 0 : -1;
}

// True when the text holds something a number may not: digits, blanks, one point and one minus are
// let through, and whatever else there is lands in rest. "1.2.3" gives true because its second
// point is left over; an empty text gives false.
bool APINONO(std::string_view text) {
  std::string rest;
  bool point = false, minus = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') continue;
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c == '-' && !minus) {
      minus = true;
      continue;
    }
    rest += c;
  }
  return rest.find_first_not_of(' ') != std::string::npos;
}

// A literal is converted by the column's type, other text is compiled and evaluated as an
// expression. Both share the formatting at the end, except a literal date, which dateText has
// already put in storage form.
std::string WSEEK(const ColumnSpec& column, std::string_view text, bool literal, const values::EvalContext& ctx) {
  const std::string t = screen::trimRight(text);
  Value v;
  if (literal) {
    if (column.type == "N") v = Value(values::parseNumber(t));
    else if (column.type == "D") return dateText(t, ctx.dates);
    else v = Value(t);
  } else {
    const auto expr = values::Expression::compile(t, nullptr);
    if (expr) v = expr->eval(ctx);
  }
  if (column.type == "N") return values::formatValue(v, column.mask, ctx.dates);
  if (column.type == "D") return values::dateToStorage(v.date());
  return table::upperAscii(textOf(v));
}

Comparable WSEEK1(const ColumnSpec& column, std::string_view limit, const values::DateSettings& dates) {
  const std::string t = screen::trimRight(limit);
  if (column.type == "N") return values::parseNumber(withoutBlanks(t));
  if (column.type == "D") return dateText(t, dates);
  return t;
}

int compareWithLimit(const Comparable& value, const Comparable& limit) {
  if (std::holds_alternative<double>(value) || std::holds_alternative<double>(limit)) {
    auto num = [](const Comparable& c) {
      return std::holds_alternative<double>(c) ? std::get<double>(c) : values::parseNumber(std::get<std::string>(c));
    };
    const double a = num(value), b = num(limit);
    return a < b ? -1 : (a > b ? 1 : 0);
  }
  return compareTextWithLimit(std::get<std::string>(value), std::get<std::string>(limit));
}

Comparable columnValue(const Value& raw) {
  switch (raw.type()) {
    case values::Type::Number: return raw.number();
    case values::Type::Date: return values::dateToStorage(raw.date());
    case values::Type::Logical: return std::string(raw.logical() ? "T" : "F");
    case values::Type::Text: return table::upperAscii(raw.text());
    default: return std::string();
  }
}

StoredLimits limitsToStore(const ColumnSpec& column, const Value& lower, const Value& upper,
                           const values::DateSettings& dates) {
  if (column.type == "L") {
    // Differing answers mean no limit; equal ones need a single text, kept in lower, the only one
    // LimitTest reads for a logical column.
    if (lower.logical() != upper.logical()) return {};
    return {lower.logical() ? ".T." : ".F.", ""};
  }
  if (!isSet(column, lower) && !isSet(column, upper)) return {};
  StoredLimits s{limitText(column, lower, dates), limitText(column, upper, dates)};
  // A reversed pair keeps only its lower limit: numeric limits 100 and 20 are stored as "100" and
  // "".
  if (isSet(column, lower) && isSet(column, upper) && lessThan(column, upper, lower)) s.upper.clear();
  return s;
}

bool limitsInOrder(const ColumnSpec& column, const Value& lower, const Value& upper) {
  if (column.type == "L" || !isSet(column, upper)) return true;
  if (!isSet(column, lower)) return true;
  return !lessThan(column, upper, lower);
}

LimitTest::LimitTest(const ColumnSpec& column, const values::DateSettings& dates, std::string* error) {
  if (column.type == "L") {
    if (column.lower != ".T." && column.lower != ".F.") return;
    logical_ = true;
    wantTrue_ = column.lower == ".T.";
  } else {
    hasLower_ = !column.lower.empty();
    hasUpper_ = !column.upper.empty();
    if (!hasLower_ && !hasUpper_) return;
    if (hasLower_) lower_ = WSEEK1(column, column.lower, dates);
    if (hasUpper_) upper_ = WSEEK1(column, column.upper, dates);
  }
  // Reached only when there is a limit to test. If the source does not compile, active_ is false
  // and passes lets every record through.
  const std::string source = column.fieldExp.empty() ? column.fieldName : column.fieldExp;
  value_ = values::Expression::compile(source, error);
  active_ = value_.has_value();
}

bool LimitTest::passes(const values::EvalContext& ctx) const {
  if (!active_) return true;
  const Value raw = value_->eval(ctx);
  if (logical_) return raw.logical() == wantTrue_;
  const Comparable v = columnValue(raw);
  return passesBy([&](const Comparable& limit) { return compareWithLimit(v, limit); });
}

}  // namespace kv::freeform
