// Case folding of text, which the program holds as code page 437 bytes, with one result for
// every byte: the ASCII letters a-z and A-Z change, every other byte stays as it is (digits,
// punctuation, control bytes, and the code page's own letters above 127, such as 0x81 and 0x9A,
// which keep their case). The C library's toupper and tolower follow the locale the program runs
// in and so differ between systems; and index files hold their keys folded by UPPER() this way,
// so folding the code page's letter pairs too would leave every stored index out of order.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kv::values {

constexpr char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
// A key code given as an int (a typed byte, 0-255) folded the same way; other codes stay.
constexpr int upperAscii(int key) { return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key; }

inline std::string upperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upperAscii(c);
  return out;
}

inline std::string lowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lowerAscii(c);
  return out;
}

// Whether a and b are the same text but for the case of ASCII letters.
constexpr bool equalNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

}  // namespace kv::values
