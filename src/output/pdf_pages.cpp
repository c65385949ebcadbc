/*
 * Turns a printer's byte stream into a PDF in two steps. printedPages replays the stream on a grid
 * of lines, and renderPdf measures the widest line and the longest page, picks one font size and
 * orientation for the whole document, and places the text. The bytes stay in code page 437 until
 * pdfChar converts them one by one as they are drawn, so a byte index in a line is also its print
 * column.
 */
#include "output/pdf_pages.h"

#include <algorithm>
#include <cstdio>

#include <hpdf.h>

#include "platform/cp437.h"

namespace kv::output {

std::vector<std::vector<std::string>> printedPages(std::string_view printed) {
  // There is at least one page, and a new page starts with one line, so page->back() below is
  // valid. The pointer is taken again after each form feed because growing the vector can move its
  // pages.
  std::vector<std::vector<std::string>> pages(1);
  std::vector<std::string>* page = &pages.back();
  page->emplace_back();
  std::size_t col = 0;
  for (const char ch : printed) {
    const auto b = static_cast<unsigned char>(ch);
    if (b == '\f') {
      pages.emplace_back();
      page = &pages.back();
      page->emplace_back();
      col = 0;
    } else if (b == '\n') {
      // A line feed leaves the column alone; only CR or a form feed resets it. Text after a bare
      // LF goes on at the same column, padded on its left with blanks.
      page->emplace_back();
    } else if (b == '\r') {
      col = 0;
    } else if (b >= 32 || b == '\t') {
      std::string& line = page->back();
      // "AB", CR, "C" gives "CB", while "AB", CR, blank, "C" gives "AC". A tab moves one column,
      // like a blank.
      if (line.size() <= col) line.resize(col + 1, ' ');
      // Overprinting: a blank does not erase what is already on the line.
      if (b != ' ' && b != '\t') line[col] = static_cast<char>(b);
      ++col;
    }
  }
  for (auto& p : pages) {
    // For an all-blank line find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
    // line goes.
    for (auto& line : p) line.erase(line.find_last_not_of(' ') + 1);
    // The line the last CR LF opened holds nothing until text comes.
    while (p.size() > 1 && p.back().empty()) p.pop_back();
    // A blank page becomes an empty list but stays in the result, which keeps the page count.
    if (p.size() == 1 && p.back().empty()) p.clear();
  }
  return pages;
}

namespace {

// The font's single-byte encoding (the Windows Latin one) for a code page 437 byte.
char pdfChar(unsigned char b) {
  if (b < 0x80) return static_cast<char>(b);
  // These single characters come before the 0xB4 to 0xDA range, which would otherwise turn 0xBA,
  // 0xC4 and 0xCD into '+'.
  if (b == 0xB3 || b == 0xBA) return '|';
  if (b == 0xC4) return '-';
  if (b == 0xCD) return '=';
  if (b >= 0xB4 && b <= 0xDA) return '+';
  if ((b >= 0xB0 && b <= 0xB2) || (b >= 0xDB && b <= 0xDF)) return '#';
  const char32_t u = platform::cp437ToUnicode(b);
  return u >= 0xA0 && u <= 0xFF ? static_cast<char>(u) : '?';
}

// Keeps the first error only. The handler returns, so the drawing calls run on and renderPdf tests
// the status afterwards.
void onError(HPDF_STATUS code, HPDF_STATUS detail, void* user) {
  auto* status = static_cast<HPDF_STATUS*>(user);
  if (!*status) *status = code ? code : detail;
}

constexpr float kMargin = 36;  // half an inch

}  // namespace

bool renderPdf(const std::vector<std::vector<std::string>>& pages, int lineWidth, std::string* pdf,
               std::string* error) {
  std::size_t columns = static_cast<std::size_t>(std::max(lineWidth, 1));
  std::size_t rows = 60;
  for (const auto& p : pages) {
    rows = std::max(rows, p.size());
    for (const auto& line : p) columns = std::max(columns, line.size());
  }
  HPDF_STATUS status = 0;
  HPDF_Doc doc = HPDF_New(onError, &status);
  if (!doc) {
    *error = "the PDF library cannot start";
    return false;
  }
  HPDF_SetCompressionMode(doc, HPDF_COMP_ALL);
  HPDF_Font font = HPDF_GetFont(doc, "Courier", "WinAnsiEncoding");
  // Wide lists go on landscape pages.
  const bool landscape = columns > 96;
  const float width = landscape ? 842 : 595, height = landscape ? 595 : 842;
  // A Courier character is 0.6 of the font size wide. 80 columns would allow 523 / 48 = 10.9
  // points and are capped at 10; 132 columns, in landscape, get 770 / 79.2 = 9.7.
  const float size = std::min(10.0f, (width - 2 * kMargin) / (0.6f * static_cast<float>(columns)));
  const float leading = std::min(size * 1.2f, (height - 2 * kMargin) / static_cast<float>(rows));
  for (const auto& p : pages) {
    HPDF_Page page = HPDF_AddPage(doc);
    HPDF_Page_SetWidth(page, width);
    HPDF_Page_SetHeight(page, height);
    HPDF_Page_BeginText(page);
    HPDF_Page_SetFontAndSize(page, font, size);
    for (std::size_t i = 0; i < p.size(); ++i) {
      // Each run of non-blank characters at its own column, so that a reader of the PDF finds
      // the columns where they were printed, however wide the gaps.
      const float y = height - kMargin - static_cast<float>(i + 1) * leading;
      const std::string& line = p[i];
      for (std::size_t at = line.find_first_not_of(' '); at != std::string::npos;) {
        // find gives npos for the last run, so min ends it at the line's length.
        const std::size_t end = std::min(line.find(' ', at), line.size());
        std::string run;
        for (std::size_t k = at; k < end; ++k) run += pdfChar(static_cast<unsigned char>(line[k]));
        HPDF_Page_TextOut(page, kMargin + static_cast<float>(at) * 0.6f * size, y, run.c_str());
        at = line.find_first_not_of(' ', end);
      }
    }
    HPDF_Page_EndText(page);
  }
  if (!status) HPDF_SaveToStream(doc);
  if (!status) {
    // The buffer is sized from the stream, then cut to the bytes really read.
    pdf->resize(HPDF_GetStreamSize(doc));
    HPDF_UINT32 got = static_cast<HPDF_UINT32>(pdf->size());
    HPDF_ReadFromStream(doc, reinterpret_cast<HPDF_BYTE*>(pdf->data()), &got);
    pdf->resize(got);
  }
  // Freed before the status test, so success and failure both release the document.
  HPDF_Free(doc);
  if (status) {
    char code[16];
    std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(status));
    *error = std::string("the PDF library failed (error ") + code + ")";
    return false;
  }
  return true;
}

}  // namespace kv::output
