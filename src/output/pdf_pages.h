// Printed output as PDF pages: the bytes a printer would get, laid out as the printer would put
// them (a form feed starts a page, CR LF a line, a lone CR overprints the line from its start),
// written as monospace text pages, one PDF page per printed page.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv::output {

// The pages of printed bytes (code page 437), each a list of lines without trailing blanks.
// Control characters other than CR, LF and form feed print nothing. n form feeds give n + 1
// pages.
std::vector<std::vector<std::string>> printedPages(std::string_view printed);

// The PDF of the pages: every line in a monospace font at its row, the font size and page
// orientation chosen so that the widest line (at least lineWidth columns) and the longest page
// fit. Characters without a glyph in the font's encoding print as the nearest plain character
// (box lines as - | + =, shades as #, anything else as ?). false with *error on a failure.
bool renderPdf(const std::vector<std::vector<std::string>>& pages, int lineWidth, std::string* pdf,
               std::string* error);

}  // namespace kv::output
