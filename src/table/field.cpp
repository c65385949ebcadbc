/*
 * Checks field definitions and converts values to and from the fixed-width text a record stores.
 * normalizeField comes first: encodeField and blankValue turn the width into a string length
 * without checking it, and findField compares stored names exactly, so they must already be in
 * capitals. Reading is lenient, with unreadable text becoming the type's blank value; a bad
 * definition gives an error status.
 */
#include "table/field.h"

#include <charconv>
#include <cmath>

#include "values/date_format.h"
#include "values/number_format.h"

namespace kv::table {

using values::Value;

// The definition is changed as it is checked, so one refused for its width may already have its
// name and type in capitals.
Status normalizeField(FieldDef* f) {
  f->name = upperAscii(f->name);
  if (f->name.empty() || f->name.size() > 10)
    return Status::invalid("field name \"" + f->name + "\" must have 1 to 10 characters");
  for (char c : f->name) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return Status::invalid("field name \"" + f->name + "\" has a character not allowed");
  }
  f->type = values::upperAscii(f->type);
  switch (f->type) {
    case 'C':
      f->decimals = 0;
      if (f->width < 1 || f->width > 254) return Status::invalid("field " + f->name + ": width must be 1 to 254");
      break;
    case 'N':
      if (f->width < 1 || f->width > 20) return Status::invalid("field " + f->name + ": width must be 1 to 20");
      // Decimals need room for the point and one digit before it: N 5 takes up to 3 decimals, and
      // N 1 or N 2 take none.
      if (f->decimals < 0 || (f->decimals > 0 && f->decimals > f->width - 2))
        return Status::invalid("field " + f->name + ": decimals do not fit the width");
      break;
    case 'D':
      f->width = 8;
      f->decimals = 0;
      break;
    case 'L':
      f->width = 1;
      f->decimals = 0;
      break;
    case 'M':
      f->width = 10;
      f->decimals = 0;
      break;
    default: return Status::invalid("field " + f->name + ": unknown type '" + std::string(1, f->type) + "'");
  }
  return Status::success();
}

bool carriesOver(const FieldDef& from, const FieldDef& to) {
  if (from.type != to.type) return false;
  // Only the integer part is compared: N 8,4 has 8 - 5 = 3 places and carries into N 3,0, although
  // that field keeps no decimals.
  if (to.type == 'N') return from.integerWidth() <= to.integerWidth();
  return true;
}

int findField(const FieldList& fields, std::string_view name) {
  std::string upper = upperAscii(name);
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i].name == upper) return static_cast<int>(i);
  return -1;
}

namespace {

std::string padRight(std::string_view text, int width) {
  std::string out(text.substr(0, static_cast<std::size_t>(width)));
  out.resize(static_cast<std::size_t>(width), ' ');
  return out;
}

std::string trimBlanks(std::string_view s) {
  auto b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  auto e = s.find_last_not_of(' ');
  return std::string(s.substr(b, e - b + 1));
}

double parseStoredNumber(std::string_view stored) {
  std::string t = trimBlanks(stored);
  if (t.empty()) return 0;
  const char* b = t.data();
  const char* e = t.data() + t.size();
  if (*b == '+') ++b;
  double v = 0;
  auto [ptr, ec] = std::from_chars(b, e, v);
  // from_chars also accepts inf and nan as numbers; the finite check turns them into 0. ptr is not
  // looked at, so 12AB reads as 12.
  if (ec != std::errc() || !std::isfinite(v)) return 0;  // asterisks and rubbish read as 0
  return v;
}

// A date field's eight characters; anything that is not a date reads as the blank date.
values::Date storedDate(std::string_view s) { return values::dateFromStorage(s.substr(0, 8)).value_or(values::Date{}); }

}  // namespace

std::string encodeField(const FieldDef& f, const Value& v) {
  switch (f.type) {
    case 'C':
      if (v.isText()) return padRight(v.text(), f.width);
      // normalizeField sets a C field's decimals to 0, so a number is stored without a fraction,
      // moved to the left edge by the trim.
      if (v.isNumber()) return padRight(trimBlanks(values::formatNumber(v.number(), 20, f.decimals)), f.width);
      if (v.isDate()) return padRight(values::dateToStorage(v.date()), f.width);
      if (v.isLogical()) return padRight(v.logical() ? "T" : "F", f.width);
      return std::string(static_cast<std::size_t>(f.width), ' ');
    case 'N': {
      // Nil, dates and logicals are written as the number 0 rather than as blanks.
      double n = v.isNumber() ? v.number() : v.isText() ? parseStoredNumber(v.text()) : 0.0;
      return values::formatNumber(n, f.width, f.decimals);
    }
    case 'D':
      if (v.isDate()) return values::dateToStorage(v.date());
      if (v.isText()) return values::dateToStorage(storedDate(v.text()));
      return std::string(8, ' ');
    case 'L':
      if (v.isLogical()) return v.logical() ? "T" : "F";
      // Only the first character decides: Yes gives T, but a T after a leading blank gives F.
      if (v.isText() && !v.text().empty()) {
        char c = v.text()[0];
        return (c == 'T' || c == 't' || c == 'Y' || c == 'y') ? "T" : "F";
      }
      return "F";
    default: return std::string(static_cast<std::size_t>(f.width), ' ');
  }
}

Value decodeField(const FieldDef& f, std::string_view s) {
  switch (f.type) {
    case 'C': return Value(std::string(s));
    case 'N': return Value(parseStoredNumber(s));
    case 'D': return Value(storedDate(s));
    case 'L': {
      char c = s.empty() ? ' ' : s[0];
      return Value(c == 'T' || c == 't' || c == 'Y' || c == 'y');
    }
    default: return Value(std::string());
  }
}

// Matches what decodeField returns for a field whose stored text is all blanks.
Value blankValue(const FieldDef& f) {
  switch (f.type) {
    case 'C': return Value(std::string(static_cast<std::size_t>(f.width), ' '));
    case 'N': return Value(0.0);
    case 'D': return Value(values::Date{});
    case 'L': return Value(false);
    default: return Value(std::string());
  }
}

}  // namespace kv::table
