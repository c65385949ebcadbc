#include "platform/cp437.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace kv::platform {

namespace {

// Glyphs of all 256 bytes, as a text screen draws them.
constexpr char32_t kGlyphs[256] = {
    // 0x00 - 0x1F: the pictures of the control range
    0x0020,
    0x263A,
    0x263B,
    0x2665,
    0x2666,
    0x2663,
    0x2660,
    0x2022,
    0x25D8,
    0x25CB,
    0x25D9,
    0x2642,
    0x2640,
    0x266A,
    0x266B,
    0x263C,
    0x25BA,
    0x25C4,
    0x2195,
    0x203C,
    0x00B6,
    0x00A7,
    0x25AC,
    0x21A8,
    0x2191,
    0x2193,
    0x2192,
    0x2190,
    0x221F,
    0x2194,
    0x25B2,
    0x25BC,
    // 0x20 - 0x7F: ASCII, with the house at 0x7F
    0x0020,
    0x0021,
    0x0022,
    0x0023,
    0x0024,
    0x0025,
    0x0026,
    0x0027,
    0x0028,
    0x0029,
    0x002A,
    0x002B,
    0x002C,
    0x002D,
    0x002E,
    0x002F,
    0x0030,
    0x0031,
    0x0032,
    0x0033,
    0x0034,
    0x0035,
    0x0036,
    0x0037,
    0x0038,
    0x0039,
    0x003A,
    0x003B,
    0x003C,
    0x003D,
    0x003E,
    0x003F,
    0x0040,
    0x0041,
    0x0042,
    0x0043,
    0x0044,
    0x0045,
    0x0046,
    0x0047,
    0x0048,
    0x0049,
    0x004A,
    0x004B,
    0x004C,
    0x004D,
    0x004E,
    0x004F,
    0x0050,
    0x0051,
    0x0052,
    0x0053,
    0x0054,
    0x0055,
    0x0056,
    0x0057,
    0x0058,
    0x0059,
    0x005A,
    0x005B,
    0x005C,
    0x005D,
    0x005E,
    0x005F,
    0x0060,
    0x0061,
    0x0062,
    0x0063,
    0x0064,
    0x0065,
    0x0066,
    0x0067,
    0x0068,
    0x0069,
    0x006A,
    0x006B,
    0x006C,
    0x006D,
    0x006E,
    0x006F,
    0x0070,
    0x0071,
    0x0072,
    0x0073,
    0x0074,
    0x0075,
    0x0076,
    0x0077,
    0x0078,
    0x0079,
    0x007A,
    0x007B,
    0x007C,
    0x007D,
    0x007E,
    0x2302,
    // 0x80 - 0xAF: accented letters, currency, punctuation
    0x00C7,
    0x00FC,
    0x00E9,
    0x00E2,
    0x00E4,
    0x00E0,
    0x00E5,
    0x00E7,
    0x00EA,
    0x00EB,
    0x00E8,
    0x00EF,
    0x00EE,
    0x00EC,
    0x00C4,
    0x00C5,
    0x00C9,
    0x00E6,
    0x00C6,
    0x00F4,
    0x00F6,
    0x00F2,
    0x00FB,
    0x00F9,
    0x00FF,
    0x00D6,
    0x00DC,
    0x00A2,
    0x00A3,
    0x00A5,
    0x20A7,
    0x0192,
    0x00E1,
    0x00ED,
    0x00F3,
    0x00FA,
    0x00F1,
    0x00D1,
    0x00AA,
    0x00BA,
    0x00BF,
    0x2310,
    0x00AC,
    0x00BD,
    0x00BC,
    0x00A1,
    0x00AB,
    0x00BB,
    // 0xB0 - 0xDF: shades, box drawing, blocks
    0x2591,
    0x2592,
    0x2593,
    0x2502,
    0x2524,
    0x2561,
    0x2562,
    0x2556,
    0x2555,
    0x2563,
    0x2551,
    0x2557,
    0x255D,
    0x255C,
    0x255B,
    0x2510,
    0x2514,
    0x2534,
    0x252C,
    0x251C,
    0x2500,
    0x253C,
    0x255E,
    0x255F,
    0x255A,
    0x2554,
    0x2569,
    0x2566,
    0x2560,
    0x2550,
    0x256C,
    0x2567,
    0x2568,
    0x2564,
    0x2565,
    0x2559,
    0x2558,
    0x2552,
    0x2553,
    0x256B,
    0x256A,
    0x2518,
    0x250C,
    0x2588,
    0x2584,
    0x258C,
    0x2590,
    0x2580,
    // 0xE0 - 0xFF: Greek letters and mathematics
    0x03B1,
    0x00DF,
    0x0393,
    0x03C0,
    0x03A3,
    0x03C3,
    0x00B5,
    0x03C4,
    0x03A6,
    0x0398,
    0x03A9,
    0x03B4,
    0x221E,
    0x03C6,
    0x03B5,
    0x2229,
    0x2261,
    0x00B1,
    0x2265,
    0x2264,
    0x2320,
    0x2321,
    0x00F7,
    0x2248,
    0x00B0,
    0x2219,
    0x00B7,
    0x221A,
    0x207F,
    0x00B2,
    0x25A0,
    0x00A0,
};

// Characters people type or paste for a code page 437 letter that has a different code point.
constexpr std::pair<char32_t, std::uint8_t> kLookAlikes[] = {
    {0x03B2, 0xE1},  // Greek beta for the sharp s
    {0x03BC, 0xE6},  // Greek mu for the micro sign
    {0x2126, 0xEA},  // ohm sign for omega
    {0x2211, 0xE4},  // n-ary summation for sigma
};

struct Reverse {
  std::array<std::pair<char32_t, std::uint8_t>, 256 + 33 + std::size(kLookAlikes)> entries{};
  Reverse() {
    std::size_t n = 0;
    for (int b = 0; b < 256; ++b) entries[n++] = {kGlyphs[b], static_cast<std::uint8_t>(b)};
    // Text forms of the control range; the blank glyph of byte 0 was added above as 0x20, which
    // the space (0x20) must win, so byte 0 comes back only from U+0000.
    for (int b = 0; b < 32; ++b) entries[n++] = {static_cast<char32_t>(b), static_cast<std::uint8_t>(b)};
    entries[n++] = {0x7F, 0x7F};
    for (auto la : kLookAlikes) entries[n++] = la;
    // Sort by code point; for equal code points the higher byte first, so the space beats byte 0.
    std::sort(entries.begin(), entries.end(),
              [](auto a, auto b) { return a.first != b.first ? a.first < b.first : a.second > b.second; });
  }
};

const Reverse& reverse() {
  static const Reverse r;  // immutable table, built once
  return r;
}

}  // namespace

char32_t cp437Glyph(std::uint8_t b) { return kGlyphs[b]; }

char32_t cp437ToUnicode(std::uint8_t b) { return b < 0x20 || b == 0x7F ? static_cast<char32_t>(b) : kGlyphs[b]; }

int unicodeToCp437(char32_t c) {
  const auto& e = reverse().entries;
  auto it = std::lower_bound(e.begin(), e.end(), c, [](auto a, char32_t v) { return a.first < v; });
  return it != e.end() && it->first == c ? it->second : -1;
}

void appendUtf8(std::string& out, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

namespace {

// The UTF-8 bytes of every byte's two forms, made once: every glyph is in the basic plane, so
// three bytes hold any of them.
struct Utf8Forms {
  struct Form {
    std::uint8_t size;
    char bytes[3];
  };
  std::array<Form, 256> text{}, glyph{};
  Utf8Forms() {
    for (int b = 0; b < 256; ++b) {
      text[static_cast<std::size_t>(b)] = form(cp437ToUnicode(static_cast<std::uint8_t>(b)));
      glyph[static_cast<std::size_t>(b)] = form(cp437Glyph(static_cast<std::uint8_t>(b)));
    }
  }
  static Form form(char32_t c) {
    std::string u;
    appendUtf8(u, c);
    Form f{static_cast<std::uint8_t>(u.size()), {}};
    std::copy(u.begin(), u.end(), f.bytes);
    return f;
  }
};

const Utf8Forms& utf8Forms() {
  static const Utf8Forms forms;  // immutable, built once
  return forms;
}

// The length of the leading run of ASCII bytes (below 0x80), eight bytes at a time.
std::size_t asciiRun(const char* p, std::size_t n) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    if (w & 0x8080808080808080ull) break;
  }
  while (i < n && static_cast<unsigned char>(p[i]) < 0x80) ++i;
  return i;
}

}  // namespace

void appendCp437AsUtf8(std::string& out, std::string_view text, bool glyphs) {
  const Utf8Forms& forms = utf8Forms();
  const auto& table = glyphs ? forms.glyph : forms.text;
  const char* p = text.data();
  std::size_t n = text.size();
  while (n) {
    // Text form: ASCII is itself, so whole runs are copied (a report is mostly ASCII).
    if (!glyphs) {
      const std::size_t run = asciiRun(p, n);
      out.append(p, run);
      p += run;
      n -= run;
      if (!n) break;
    }
    const Utf8Forms::Form& f = table[static_cast<unsigned char>(*p)];
    out.append(f.bytes, f.size);
    ++p;
    --n;
  }
}

std::string cp437ToUtf8(std::string_view text, bool glyphs) {
  std::string out;
  appendCp437AsUtf8(out, text, glyphs);
  return out;
}

std::string utf8ToCp437(std::string_view text, char missing) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    auto b = static_cast<std::uint8_t>(text[i]);
    int len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    bool valid = len > 0 && i + len <= text.size();
    for (int k = 1; valid && k < len; ++k) {
      auto cb = static_cast<std::uint8_t>(text[i + k]);
      if ((cb & 0xC0) != 0x80) valid = false;
      c = (c << 6) | (cb & 0x3F);
    }
    // Overlong forms and surrogates are not valid UTF-8 either.
    if (valid && ((len == 2 && c < 0x80) || (len == 3 && c < 0x800) || (len == 4 && c < 0x10000) || c > 0x10FFFF ||
                  (c >= 0xD800 && c <= 0xDFFF)))
      valid = false;
    if (!valid) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    int mapped = unicodeToCp437(c);
    if (mapped >= 0) out += static_cast<char>(mapped);
    else if (missing != 0) out += missing;
    i += static_cast<std::size_t>(len);
  }
  return out;
}

char cp437PlainLookalike(std::uint8_t b) {
  if (b == 0xB3 || b == 0xBA) return '|';
  if (b == 0xC4) return '-';
  if (b == 0xCD) return '=';
  if (b >= 0xB4 && b <= 0xDA) return '+';
  if ((b >= 0xB0 && b <= 0xB2) || (b >= 0xDB && b <= 0xDF)) return '#';
  return 0;
}

namespace {

// The characters of Windows-1252's bytes 0x80-0x9F (0 where the byte is unassigned); bytes
// 0xA0-0xFF are the Unicode characters of the same number.
constexpr char32_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

struct Cp1252Maps {
  unsigned char toCp437[256], toCp1252[256];
  Cp1252Maps() {
    bool taken[256] = {};
    bool mapped[256] = {};
    for (int b = 0; b < 128; ++b) {
      toCp437[b] = toCp1252[b] = static_cast<unsigned char>(b);
      taken[b] = mapped[b] = true;
    }
    for (int b = 128; b < 256; ++b) {
      const char32_t u = b < 0xA0 ? kCp1252High[b - 0x80] : static_cast<char32_t>(b);
      const int c = u ? unicodeToCp437(u) : -1;
      // Only the characters themselves: a look-alike below 128 would make two bytes one.
      if (c < 128 || taken[c] || cp437ToUnicode(static_cast<std::uint8_t>(c)) != u) continue;
      toCp437[b] = static_cast<unsigned char>(c);
      toCp1252[c] = static_cast<unsigned char>(b);
      taken[c] = mapped[b] = true;
    }
    int free = 128;
    for (int b = 128; b < 256; ++b) {
      if (mapped[b]) continue;
      while (taken[free]) ++free;
      toCp437[b] = static_cast<unsigned char>(free);
      toCp1252[free] = static_cast<unsigned char>(b);
      taken[free] = true;
    }
  }
};

const Cp1252Maps& cp1252Maps() {
  static const Cp1252Maps maps;
  return maps;
}

}  // namespace

char cp1252ToCp437(char b) { return static_cast<char>(cp1252Maps().toCp437[static_cast<unsigned char>(b)]); }
char cp437ToCp1252(char b) { return static_cast<char>(cp1252Maps().toCp1252[static_cast<unsigned char>(b)]); }

void cp1252ToCp437(std::string& text) {
  const Cp1252Maps& m = cp1252Maps();
  for (char& c : text) c = static_cast<char>(m.toCp437[static_cast<unsigned char>(c)]);
}

void cp437ToCp1252(std::string& text) {
  const Cp1252Maps& m = cp1252Maps();
  for (char& c : text) c = static_cast<char>(m.toCp1252[static_cast<unsigned char>(c)]);
}

}  // namespace kv::platform
