#include "print/pdf_pages.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>

#include <hpdf.h>

#include "platform/cp437.h"
#include "platform/file.h"
#include "screen/draw.h"
#include "screen/runtime.h"
#include "screen/settings.h"
#include "values/text_case.h"

namespace kv::print {

std::vector<std::vector<std::string>> printedPages(std::string_view printed) {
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
      page->emplace_back();
    } else if (b == '\r') {
      col = 0;
    } else if (b >= 32 || b == '\t') {
      std::string& line = page->back();
      if (line.size() <= col) line.resize(col + 1, ' ');
      // Overprinting: a blank does not erase what is already on the line.
      if (b != ' ' && b != '\t') line[col] = static_cast<char>(b);
      ++col;
    }
  }
  for (auto& p : pages) {
    for (auto& line : p) line.erase(line.find_last_not_of(' ') + 1);
    // The line the last CR LF opened holds nothing until text comes.
    while (p.size() > 1 && p.back().empty()) p.pop_back();
    if (p.size() == 1 && p.back().empty()) p.clear();
  }
  return pages;
}

namespace {

// The built-in font's single-byte encoding (the Windows Latin one) for a code page 437 byte.
char pdfChar(unsigned char b) {
  if (b < 0x80) return static_cast<char>(b);
  if (const char plain = platform::cp437PlainLookalike(b)) return plain;
  const char32_t u = platform::cp437ToUnicode(b);
  return u >= 0xA0 && u <= 0xFF ? static_cast<char>(u) : '?';
}

// The built-in font's text for code page 437 text: a title or author in the document
// information, which is written in that encoding.
std::string latinText(std::string_view cp437) {
  std::string out;
  for (const char c : cp437) out += pdfChar(static_cast<unsigned char>(c));
  return out;
}

void onError(HPDF_STATUS code, HPDF_STATUS detail, void* user) {
  auto* status = static_cast<HPDF_STATUS*>(user);
  if (!*status) *status = code ? code : detail;
}

constexpr float kMargin = 36;  // half an inch

// The monospaced TrueType font of the system's core fonts: it holds every character of code page
// 437, box lines, shades and Greek letters included.
constexpr const char* kFontFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
    "/usr/share/fonts/dejavu/DejaVuSansMono.ttf",
};

struct PdfFont {
  HPDF_Font font = nullptr;
  bool unicode = false;
  float advance = 0.6f;  // the width of every character, in em
};

// The embedded TrueType font with the UTF-8 encoder, or the built-in Courier when no font file
// loads (a failed load is no failure of the document).
PdfFont loadFont(HPDF_Doc doc, HPDF_STATUS* status) {
  PdfFont f;
  for (const char* file : kFontFiles) {
    if (std::unique_ptr<platform::File> probe; !screen::files().open(file, platform::OpenMode::ReadOnly, &probe))
      continue;
    if (HPDF_UseUTFEncodings(doc) != HPDF_OK) break;
    const char* name = HPDF_LoadTTFontFromFile(doc, file, HPDF_TRUE);
    if (name) f.font = HPDF_GetFont(doc, name, "UTF-8");
    if (f.font) {
      f.unicode = true;
      f.advance = static_cast<float>(HPDF_Font_GetUnicodeWidth(f.font, 'M')) / 1000.0f;
      if (f.advance <= 0) f.advance = 0.6f;
      return f;
    }
    *status = 0;
    HPDF_ResetError(doc);
  }
  f.font = HPDF_GetFont(doc, "Courier", "WinAnsiEncoding");
  return f;
}

void setInfo(HPDF_Doc doc, const PdfInfo& info) {
  if (!info.title.empty()) HPDF_SetInfoAttr(doc, HPDF_INFO_TITLE, latinText(info.title).c_str());
  if (!info.author.empty()) HPDF_SetInfoAttr(doc, HPDF_INFO_AUTHOR, latinText(info.author).c_str());
  HPDF_SetInfoAttr(doc, HPDF_INFO_CREATOR, "Kovasto");
  if (info.year > 0) {
    HPDF_Date d{};
    d.year = info.year;
    d.month = info.month;
    d.day = info.day;
    d.hour = static_cast<HPDF_INT>(info.seconds / 3600 % 24);
    d.minutes = static_cast<HPDF_INT>(info.seconds / 60 % 60);
    d.seconds = static_cast<HPDF_INT>(info.seconds % 60);
    d.ind = ' ';  // local time, its offset unknown
    HPDF_SetInfoDateAttr(doc, HPDF_INFO_CREATION_DATE, d);
  }
}

struct Paper {
  const char* name;
  float width, height;
};

// The common papers of the system's paper setting, in points.
constexpr Paper kPapers[] = {
    {"a3", 842, 1191},     {"a4", 595, 842},        {"a5", 420, 595},         {"b5", 499, 709},
    {"letter", 612, 792},  {"legal", 612, 1008},    {"executive", 522, 756},  {"tabloid", 792, 1224},
    {"ledger", 1224, 792}, {"statement", 396, 612}, {"halfletter", 396, 612}, {"note", 540, 720},
};

// The first word of the first line that is neither blank nor a comment.
std::string paperNameIn(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    const std::size_t word = line.find_first_not_of(" \t\r");
    if (word != std::string_view::npos && line[word] != '#') {
      const std::size_t stop = line.find_first_of(" \t\r", word);
      return std::string(line.substr(word, stop == std::string_view::npos ? stop : stop - word));
    }
    at = end + 1;
  }
  return {};
}

std::string fileText(const std::string& path) {
  std::unique_ptr<platform::File> file;
  if (!screen::files().open(path, platform::OpenMode::ReadOnly, &file)) return {};
  // A paper setting is a short line or two, after a comment at most.
  std::string text(4096, '\0');
  std::size_t got = 0;
  if (!file->read(0, text.size(), text.data(), &got)) return {};
  text.resize(got);
  return text;
}

}  // namespace

void systemPaper(PdfInfo* info) {
  const auto& env = screen::rt().os.getenv;
  std::string name = env ? env("PAPERSIZE") : std::string();
  if (name.empty()) {
    const std::string conf = env ? env("PAPERCONF") : std::string();
    name = paperNameIn(fileText(conf.empty() ? std::string("/etc/papersize") : conf));
  }
  info->paperWidth = 595;
  info->paperHeight = 842;
  for (const Paper& p : kPapers) {
    if (values::lowerAscii(name) != p.name) continue;
    info->paperWidth = p.width;
    info->paperHeight = p.height;
  }
}

PdfInfo pdfInfoNow(const std::string& title) {
  PdfInfo info;
  info.title = title;
  const values::Value owner = screen::ZWINSTATIC(screen::slot::Owner);
  info.author = screen::trimRight(owner.isText() ? owner.text() : std::string());
  if (const platform::Clock* clock = screen::rt().os.clock) {
    const platform::LocalDate d = clock->today();
    info.year = d.year;
    info.month = d.month;
    info.day = d.day;
    info.seconds = static_cast<long>(clock->secondsSinceMidnight());
  }
  systemPaper(&info);
  return info;
}

bool renderPdf(const std::vector<std::vector<std::string>>& pages, int lineWidth, const PdfInfo& info, std::string* pdf,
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
  setInfo(doc, info);
  const PdfFont font = loadFont(doc, &status);
  // Wide lists go on landscape pages.
  const bool landscape = columns > 96;
  const float shortSide = std::min(info.paperWidth, info.paperHeight);
  const float longSide = std::max(info.paperWidth, info.paperHeight);
  const float width = landscape ? longSide : shortSide, height = landscape ? shortSide : longSide;
  const float size = std::min(10.0f, (width - 2 * kMargin) / (font.advance * static_cast<float>(columns)));
  const float leading = std::min(size * 1.2f, (height - 2 * kMargin) / static_cast<float>(rows));
  std::string run;
  for (const auto& p : pages) {
    HPDF_Page page = HPDF_AddPage(doc);
    HPDF_Page_SetWidth(page, width);
    HPDF_Page_SetHeight(page, height);
    HPDF_Page_BeginText(page);
    HPDF_Page_SetFontAndSize(page, font.font, size);
    for (std::size_t i = 0; i < p.size(); ++i) {
      // Each run of non-blank characters at its own column, so that a reader of the PDF finds
      // the columns where they were printed, however wide the gaps.
      const float y = height - kMargin - static_cast<float>(i + 1) * leading;
      const std::string& line = p[i];
      for (std::size_t at = line.find_first_not_of(' '); at != std::string::npos;) {
        const std::size_t end = std::min(line.find(' ', at), line.size());
        const std::string_view text = std::string_view(line).substr(at, end - at);
        if (font.unicode) {
          run = platform::cp437ToUtf8(text);
        } else {
          run.clear();
          for (const char c : text) run += pdfChar(static_cast<unsigned char>(c));
        }
        HPDF_Page_TextOut(page, kMargin + static_cast<float>(at) * font.advance * size, y, run.c_str());
        at = line.find_first_not_of(' ', end);
      }
    }
    HPDF_Page_EndText(page);
  }
  if (!status) HPDF_SaveToStream(doc);
  if (!status) {
    pdf->resize(HPDF_GetStreamSize(doc));
    HPDF_UINT32 got = static_cast<HPDF_UINT32>(pdf->size());
    HPDF_ReadFromStream(doc, reinterpret_cast<HPDF_BYTE*>(pdf->data()), &got);
    pdf->resize(got);
  }
  HPDF_Free(doc);
  if (status) {
    char code[16];
    std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(status));
    *error = std::string("the PDF library failed (error ") + code + ")";
    return false;
  }
  return true;
}

}  // namespace kv::print
