// Numbers as fixed-width text, as table fields store them and STR() shows them, and numbers read
// back from typed or stored text.
#pragma once

#include <string>
#include <string_view>

namespace kv::values {

// A number as fixed text: width characters, decimals after the point, right-aligned, rounded half
// away from zero; width asterisks when it does not fit (the table file's N fields and STR()).
std::string formatNumber(double number, int width, int decimals);
// Reads a number typed or stored as text: blanks, one sign, digits and one point; other
// characters end it. A text with no digits is 0.
double parseNumber(std::string_view text);

}  // namespace kv::values
