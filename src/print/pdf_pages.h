// Printed output as PDF pages: the bytes a printer would get, laid out as the printer would put
// them (a form feed starts a page, CR LF a line, a lone CR overprints the line from its start),
// written as monospace text pages, one PDF page per printed page.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv::print {

// The pages of printed bytes (code page 437), each a list of lines without trailing blanks.
// Control characters other than CR, LF and form feed print nothing. n form feeds give n + 1
// pages.
std::vector<std::vector<std::string>> printedPages(std::string_view printed);

// What a PDF says about itself, and the paper it is laid out on (in points).
struct PdfInfo {
  std::string title, author;                  // code page 437, as the report holds them
  int year = 0, month = 0, day = 0;           // the creation date; none when year is 0
  long seconds = 0;                           // its time of day
  float paperWidth = 595, paperHeight = 842;  // portrait; A4 unless the system says otherwise
};

// The paper of the system's paper setting: the paper named in PAPERSIZE, else in the file that
// PAPERCONF names, else in /etc/papersize (its first line that is not a comment). A4 when none
// is set or the name is not one of the common papers.
void systemPaper(PdfInfo* info);

// The document information of a report's PDF written now: the title, the owner of the user
// parameters as author, today's date and time, and the system's paper.
PdfInfo pdfInfoNow(const std::string& title);

// The PDF of the pages: every line in a monospace font at its row, the font size and page
// orientation chosen so that the widest line (at least lineWidth columns) and the longest page
// fit. The font is a monospaced TrueType font embedded with a Unicode encoding, so that every
// code page 437 character prints as itself. Only where that font is not installed the built-in
// Courier is used, and characters without a glyph in its encoding print as the nearest plain
// character (box lines as - | + =, shades as #, anything else as ?). false with *error on a
// failure.
bool renderPdf(const std::vector<std::vector<std::string>>& pages, int lineWidth, const PdfInfo& info, std::string* pdf,
               std::string* error);

}  // namespace kv::print
