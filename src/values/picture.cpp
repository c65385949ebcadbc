// Pictures: parsing, showing a value through one, and taking an edited text back as a value.
//
// A template maps one to one onto the shown text: position i of the text is template position i.
// The field editor relies on that (editTemplate), and so does valueFromText when it picks the
// typed digits of a number out from between the literals.
#include "values/picture.h"

#include <algorithm>
#include <cmath>

#include "values/date_format.h"
#include "values/number_format.h"
#include "values/text_case.h"

namespace kv::values {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isDigitSlot(char t) { return t == '9' || t == '#'; }

// Template of a number shown without one: as STR() shows it, ten columns, with two decimals when
// the number has a fraction.
std::string defaultNumberTemplate(double n) {
  // 12 gets ten slots and shows as eight blanks and 12; 12.5 gets the other template and shows as
  // five blanks and 12.50. Infinity equals its own floor, so isfinite is needed to keep it out of
  // this branch.
  if (std::isfinite(n) && n == std::floor(n)) return std::string(10, '#');
  return "#######.##";
}

std::string formatNumberTemplate(double n, const std::string& templ, const Picture& pic) {
  std::size_t point = templ.find('.');
  if (point == std::string::npos) point = templ.size();
  int intSlots = 0, fracSlots = 0;
  for (std::size_t i = 0; i < templ.size(); ++i)
    if (isDigitSlot(templ[i])) ++(i < point ? intSlots : fracSlots);
  // A template without digit slots has no place for the number and is shown as it is.
  if (intSlots + fracSlots == 0) return templ;

  std::string out = templ;
  // Slots and commas turn into asterisks while the point and other literals stay, so the length is
  // unchanged.
  auto starOut = [&] {
    for (std::size_t i = 0; i < out.size(); ++i)
      if (isDigitSlot(templ[i]) || templ[i] == ',') out[i] = '*';
    return out;
  };
  if (!std::isfinite(n)) return starOut();

  // The rounded digits, split at the point.
  std::string digits = formatNumber(std::fabs(n), 40, fracSlots);
  // formatNumber answers with asterisks when even 40 columns are too few.
  if (digits.front() == '*') return starOut();
  digits.erase(0, digits.find_first_not_of(' '));
  std::size_t dot = digits.find('.');
  std::string whole = digits.substr(0, dot);
  std::string fraction = dot == std::string::npos ? "" : digits.substr(dot + 1);
  // The sign depends on the rounded digits: -0.001 with two decimals becomes 0.00 and shows no
  // minus.
  bool negative = n < 0 && digits.find_first_not_of("0.") != std::string::npos;
  // With no slot before the point, as in .99, the leading zero would count as one digit too many
  // and 0.5 would show as asterisks instead of .50.
  if (whole == "0" && fracSlots > 0 && intSlots == 0) whole.clear();
  // The minus takes up an integer slot, so -123 needs four of them and overflows 999.
  if (negative) whole.insert(0, 1, '-');
  if (static_cast<int>(whole.size()) > intSlots) return starOut();

  // Integer part right-aligned into its slots, leading slots blank.
  int next = static_cast<int>(whole.size()) - 1;
  // Runs from the point back to the start; the test comes before the decrement because i is
  // unsigned.
  for (std::size_t i = point; i-- > 0;) {
    if (!isDigitSlot(templ[i])) continue;
    out[i] = next >= 0 ? whole[static_cast<std::size_t>(next--)] : ' ';
  }
  // A comma shows only between digits.
  for (std::size_t i = 0; i < point; ++i) {
    if (templ[i] != ',') continue;
    // Looks past other literals for the nearest slot on the left. The integer slots must be filled
    // by now, since a blank there is what hides the comma.
    std::size_t left = i;
    while (left > 0 && !isDigitSlot(templ[left - 1])) --left;
    bool digitLeft = left > 0 && isDigit(out[left - 1]);
    out[i] = digitLeft ? ',' : ' ';
  }
  std::size_t f = 0;
  // formatNumber gives at most 15 decimals; slots beyond those are filled with zeros.
  for (std::size_t i = point; i < templ.size(); ++i)
    if (isDigitSlot(templ[i])) out[i] = f < fraction.size() ? fraction[f++] : '0';

  // Tests the number itself, not its rounded form: 0.001 through 9.99 still shows 0.00.
  if (pic.has('Z') && n == 0) return std::string(out.size(), ' ');
  // Moves the leading blanks to the end, which left-aligns the number without changing the length.
  if (pic.has('B')) {
    std::size_t lead = out.find_first_not_of(' ');
    if (lead != std::string::npos) out = out.substr(lead) + std::string(lead, ' ');
  }
  return out;
}

std::string formatTextTemplate(const std::string& text, const std::string& templ, bool caps) {
  std::string out = templ;
  for (std::size_t i = 0; i < templ.size(); ++i) {
    if (!isEditSlot(templ[i])) continue;
    char c = i < text.size() ? text[i] : ' ';
    out[i] = caps || templ[i] == '!' ? upperAscii(c) : c;
  }
  return out;
}

}  // namespace

Picture parsePicture(std::string_view picture) {
  Picture p;
  if (picture.empty() || picture[0] != '@') {
    p.templ = std::string(picture);
    return p;
  }
  std::size_t i = 1;
  for (; i < picture.size() && picture[i] != ' '; ++i) {
    char c = upperAscii(picture[i]);
    if (c == '@') continue;
    if (c == 'S') {
      int width = 0;
      while (i + 1 < picture.size() && isDigit(picture[i + 1])) {
        if (width < 100000) width = width * 10 + (picture[i + 1] - '0');
        ++i;
      }
      p.scrollWidth = width;
    }
    if (!p.has(c)) p.functions += c;
  }
  if (i < picture.size()) p.templ = std::string(picture.substr(i + 1));
  return p;
}

std::string formatWidened(const Value& value, std::string_view picture, const DateSettings& dates) {
  Picture p = parsePicture(picture);
  const std::size_t first = p.templ.find_first_of("9#");
  if (!value.isNumber() || !std::isfinite(value.number()) || first == std::string::npos)
    return formatValue(value, p, dates);
  const std::size_t point = std::min(p.templ.find('.'), p.templ.size());
  const bool grouped = p.templ.find(',', first) < point;
  // The digit positions of the template's first group: where a comma goes in front of a new one.
  std::size_t group = p.templ.find_first_not_of("9#", first);
  group = (group == std::string::npos ? p.templ.size() : group) - first;
  for (;;) {
    std::string out = formatValue(value, p, dates);
    bool starred = false;
    for (std::size_t i = 0; i < out.size() && i < p.templ.size(); ++i)
      starred = starred || (isDigitSlot(p.templ[i]) && out[i] == '*');
    // The digits of a double end long before this many positions; no template grows forever.
    if (!starred || p.templ.size() > 400) return out;
    if (grouped && group == 3) {
      p.templ.insert(first, "9,");
      group = 1;
    } else {
      p.templ.insert(first, "9");
      ++group;
    }
  }
}

std::string formatValue(const Value& value, std::string_view picture, const DateSettings& dates) {
  return formatValue(value, parsePicture(picture), dates);
}

std::string formatValue(const Value& value, const Picture& pic, const DateSettings& dates) {
  switch (value.type()) {
    case Type::Nil: return {};
    case Type::Text: {
      bool caps = pic.has('!');
      if (pic.templ.empty()) {
        std::string out = value.text();
        if (caps)
          for (char& c : out) c = upperAscii(c);
        return out;
      }
      return formatTextTemplate(value.text(), pic.templ, caps);
    }
    case Type::Number: {
      const std::string& templ = pic.templ.empty() ? defaultNumberTemplate(value.number()) : pic.templ;
      return formatNumberTemplate(value.number(), templ, pic);
    }
    case Type::Date: return formatDate(value.date(), dates);
    case Type::Logical: {
      if (pic.templ.empty()) return value.logical() ? "T" : "F";
      std::string out = pic.templ;
      for (char& c : out) {
        if (c == 'Y' || c == 'y') c = value.logical() ? 'Y' : 'N';
        else if (isEditSlot(c)) c = value.logical() ? 'T' : 'F';
      }
      return out;
    }
  }
  return {};
}

bool isEditSlot(char t) {
  switch (t) {
    case '9':
    case '#':
    case '!':
    case 'A':
    case 'N':
    case 'X':
    case 'Y':
    case 'L':
    case 'a':
    case 'n':
    case 'x':
    case 'y':
    case 'l': return true;
    default: return false;
  }
}

std::optional<char> acceptTyped(char t, char typed, bool caps) {
  unsigned char u = static_cast<unsigned char>(typed);
  bool digit = typed >= '0' && typed <= '9';
  switch (t) {
    case '9': return digit ? std::optional<char>(typed) : std::nullopt;
    case '#': return digit || typed == ' ' || typed == '-' || typed == '+' ? std::optional<char>(typed) : std::nullopt;
    case 'Y':
    case 'y': {
      char c = upperAscii(typed);
      return c == 'Y' || c == 'N' ? std::optional<char>(c) : std::nullopt;
    }
    case 'L':
    case 'l': {
      char c = upperAscii(typed);
      return c == 'T' || c == 'F' ? std::optional<char>(c) : std::nullopt;
    }
    case '!': return u >= 32 ? std::optional<char>(upperAscii(typed)) : std::nullopt;
    case 'A':
    case 'N':
    case 'X':
    case 'a':
    case 'n':
    case 'x': return u >= 32 ? std::optional<char>(caps ? upperAscii(typed) : typed) : std::nullopt;
    default: return std::nullopt;
  }
}

std::string editTemplate(const Value& like, const Picture& pic, const DateSettings& dates) {
  switch (like.type()) {
    case Type::Text:
      if (!pic.templ.empty()) return pic.templ;
      return std::string(like.text().size(), pic.has('!') ? '!' : 'X');
    case Type::Number: return pic.templ.empty() ? defaultNumberTemplate(like.number()) : pic.templ;
    case Type::Date: {
      // The date format with its letters turned into digit slots.
      std::string t = formatDate(Date{}, dates);
      std::string shown = formatDate(Date::fromYmd(2000, 1, 1).value_or(Date{}), dates);
      for (std::size_t i = 0; i < t.size(); ++i) t[i] = isDigit(shown[i]) ? '9' : shown[i];
      return t;
    }
    case Type::Logical:
      if (pic.templ.empty()) return "L";
      return pic.templ;
    case Type::Nil: return {};
  }
  return {};
}

Value valueFromText(std::string_view shown, const Value& like, std::string_view picture, const DateSettings& dates) {
  Picture pic = parsePicture(picture);
  switch (like.type()) {
    case Type::Nil: return Value(shown);
    case Type::Text: {
      std::string out(shown);
      if (!like.text().empty()) out.resize(like.text().size(), ' ');
      if (pic.has('!'))
        for (char& c : out) c = upperAscii(c);
      return Value(std::move(out));
    }
    case Type::Number: {
      if (shown.find('*') != std::string_view::npos) return like;
      std::string templ = editTemplate(like, pic, dates);
      std::size_t point = templ.find('.');
      std::string typed;
      bool negative = false;
      for (std::size_t i = 0; i < shown.size(); ++i) {
        bool slot = i >= templ.size() || isDigitSlot(templ[i]);
        char c = shown[i];
        if (i == point) typed += '.';
        else if (!slot) continue;
        else if (c == '-') negative = true;
        else if ((c >= '0' && c <= '9') || (c == '.' && i >= templ.size())) typed += c;
      }
      double n = parseNumber(typed);
      return Value(negative ? -n : n);
    }
    case Type::Date: {
      std::optional<Date> d = parseDate(shown, dates);
      return d ? Value(*d) : Value();
    }
    case Type::Logical: {
      for (char c : shown) {
        char u = upperAscii(c);
        if (u == 'Y' || u == 'T') return Value(true);
        if (u == 'N' || u == 'F') return Value(false);
      }
      return Value(false);
    }
  }
  return like;
}

}  // namespace kv::values
