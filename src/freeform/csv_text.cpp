/*
 * Carries values between tables in code page 437 and CSV text in UTF-8. On the way out,
 * exportFieldText and exportMemoText convert a stored value and guard texts with an apostrophe,
 * and appendCsvField adds the quoting a cell needs. On the way in, unguardedText takes the
 * apostrophe off, strictCp437 converts or refuses, and memoLineBreaks makes line ends uniform.
 */
#include "freeform/csv_text.h"

#include <cstdio>

#include "platform/cp437.h"

namespace kv::freeform {

// Adds no separator; that is left to the caller. Quotes inside are doubled, so say "hi" becomes
// "say ""hi""".
void appendCsvField(std::string& line, std::string_view utf8) {
  if (utf8.find_first_of(",\"\r\n") == std::string_view::npos) {
    line += utf8;
    return;
  }
  line += '"';
  for (char c : utf8) {
    if (c == '"') line += '"';
    line += c;
  }
  line += '"';
}

namespace {

std::string_view trimRight(std::string_view s) {
  auto e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string_view() : s.substr(0, e + 1);
}

std::string_view trimBoth(std::string_view s) {
  auto b = s.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string_view() : trimRight(s.substr(b));
}

}  // namespace

// A spreadsheet may take a cell with such a first character for a formula. A leading apostrophe is
// guarded as well, so that unguardedText, which removes just one, gives the original back.
std::string guardedText(std::string text) {
  if (!text.empty() && std::string_view("=+-@\t\r'").find(text[0]) != std::string_view::npos) text.insert(0, 1, '\'');
  return text;
}

std::string_view unguardedText(std::string_view cell) {
  return !cell.empty() && cell[0] == '\'' ? cell.substr(1) : cell;
}

std::string exportFieldText(const table::FieldDef& f, std::string_view stored) {
  switch (f.type) {
    // Numbers get no guard, so -5 stays a number.
    case 'N': return std::string(trimBoth(stored));
    case 'D': {
      if (trimBoth(stored).empty()) return {};
      // Only a date of 8 bytes is split, 20240131 into 2024-01-31; another length is exported as
      // it stands.
      if (stored.size() != 8) return platform::cp437ToUtf8(trimBoth(stored));
      return std::string(stored.substr(0, 4)) + "-" + std::string(stored.substr(4, 2)) + "-" +
             std::string(stored.substr(6, 2));
    }
    case 'L': {
      char c = stored.empty() ? ' ' : stored[0];
      if (c == 'T' || c == 't' || c == 'Y' || c == 'y') return "T";
      if (c == 'F' || c == 'f' || c == 'N' || c == 'n') return "F";
      return {};
    }
    default: return guardedText(platform::cp437ToUtf8(trimRight(stored)));
  }
}

std::string exportMemoText(std::string_view cp437) {
  std::string joined;
  joined.reserve(cp437.size());
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    // A soft line break (0x8D and a line feed) becomes a single space, or nothing at the start or
    // after a space. This must come before the conversion, which would turn 0x8D into a letter.
    if (static_cast<unsigned char>(cp437[i]) == 0x8D && i + 1 < cp437.size() && cp437[i + 1] == '\n') {
      if (!joined.empty() && joined.back() != ' ') joined += ' ';
      ++i;
    } else {
      joined += cp437[i];
    }
  }
  return guardedText(platform::cp437ToUtf8(joined));
}

// Stops at the first character it cannot convert and leaves *result untouched then. Positions in
// messages count characters from 1, not bytes.
table::Status strictCp437(std::string_view s, std::string* result) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0, character = 0;
  auto fail = [](const std::string& why) { return table::Status::invalid(why); };
  while (i < s.size()) {
    ++character;
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    // The length of the sequence and the smallest code point it may carry (no overlong forms).
    std::size_t n = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    char32_t c = n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
    bool ok = n != 0 && i + n <= s.size();
    for (std::size_t k = 1; ok && k < n; ++k) {
      const auto cb = static_cast<unsigned char>(s[i + k]);
      ok = (cb & 0xC0) == 0x80;
      c = (c << 6) | (cb & 0x3F);
    }
    const char32_t least = n == 2 ? 0x80 : n == 3 ? 0x800 : 0x10000;
    // Besides broken sequences this refuses overlong forms, surrogates and values past U+10FFFF:
    // E0 80 80 decodes to 0, below the 0x800 that three bytes must reach.
    if (!ok || c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", b);
      return fail("byte " + std::string(hex) + " at character " + std::to_string(character) + " is not UTF-8");
    }
    const int byte = platform::unicodeToCp437(c);
    if (byte < 0)
      return fail("\"" + std::string(s.substr(i, n)) + "\" at character " + std::to_string(character) +
                  " has no code page 437 form");
    out += static_cast<char>(byte);
    i += n;
  }
  *result = std::move(out);
  return table::Status::success();
}

std::string memoLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      // Takes a CR LF pair as one break, so text that already has such line ends comes out
      // unchanged.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += "\r\n";
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace kv::freeform
