// Output files of printer configurations: a PDF read back gives the printed lines, one page per
// form feed; a text file is UTF-8 with its form feeds; a file that cannot be written is refused
// before anything prints, and an aborted job leaves no file.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "output/output_fixture.h"
#include "print/output_file.h"
#include "print/output_state.h"
#include "print/output_text.h"
#include "print/pdf_pages.h"
#include "screen/draw.h"
#include "screen/settings.h"
#include "support/fault_fs.h"
#include "support/file_bytes.h"

namespace kv::test {
namespace {

std::string commandOutput(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return out;
  std::array<char, 4096> buf{};
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe.get())) > 0) out.append(buf.data(), n);
  return out;
}

// The non-empty lines of text, trailing blanks cut.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("\n\f", start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    line.erase(line.find_last_not_of(" \r") + 1);
    if (!line.empty()) out.push_back(line);
    start = end + 1;
  }
  return out;
}

// A line of a 132-column list.
const std::string kWide = [] {
  std::string s;
  for (int i = 0; i < 13; ++i) s += "COLUMN-" + std::to_string(10 + i) + " ";
  return s + "END";
}();

// Prints three pages: two form feeds, a head moving right, down and left (overprinting).
void printReport(const print::PrinterConfig& c) {
  print::ReportOutput report(c, 2);
  ASSERT_TRUE(report.ok());
  print::ZPUTOUT(1, 10, "Software List");
  print::ZPUTOUT(3, 0, "SYS-001   Word Processor   5.0");
  print::ZPUTOUT(4, 0, "SYS-002   Spreadsheet");
  print::ZPUTOUT(4, 25, "2.1");
  print::pageEject();
  print::ZPUTOUT(0, 0, "Page two");
  print::ZPUTOUT(5, 0, kWide);
  print::pageEject();
  print::ZPUTOUT(2, 0, "Total: 2");
}

TEST(OutputFile, PdfReadsBackAsThePrintedLinesOnePagePerFormFeed) {
  OutputFixture h;
  printReport(config(0, "\\027E", "\\027E", "report.pdf"));
  ASSERT_TRUE(std::filesystem::exists("report.pdf"));
  EXPECT_EQ(print::output().lastWhere, "report.pdf");
  EXPECT_TRUE(h.printer.log.empty());  // the printer saw nothing
  const std::string text = commandOutput("pdftotext -layout report.pdf -");
  EXPECT_EQ(lines(text), (std::vector<std::string>{"          Software List", "SYS-001   Word Processor   5.0",
                                                   "SYS-002   Spreadsheet    2.1", "Page two", kWide, "Total: 2"}))
      << text;
  const std::string info = commandOutput("pdfinfo report.pdf");
  EXPECT_NE(info.find("Pages:           3\n"), std::string::npos) << info;
}

TEST(OutputFile, TextFileIsUtf8LinesEndedByLineFeedsWithFormFeedsAndNoControlStrings) {
  OutputFixture h;
  {
    print::ReportOutput report(config(3, "\\027E", "\\027(s0B", "out/list.txt"), 1);
    EXPECT_FALSE(report.ok());  // the folder out/ does not exist
  }
  EXPECT_FALSE(std::filesystem::exists("out/list.txt"));
  std::filesystem::create_directory("out");
  {
    print::ReportOutput report(config(3, "\\027E", "\\027(s0B", "out/list.txt"), 1);
    ASSERT_TRUE(report.ok());
    print::ZPUTOUT(0, 0, "Cost \xC4\xC4 9.50");
    print::pageEject();
    print::ZPUTOUT(1, 2, "end");
  }
  EXPECT_EQ(readWhole("out/list.txt"), "Cost \u2500\u2500 9.50\n\f\n  end\n");
  EXPECT_EQ(std::filesystem::directory_iterator("out")->path().filename(), "list.txt");  // no temporary left
}

// A row printed over keeps what the paper would show: the head going back to the left writes a
// carriage return and blanks, which leave the row's characters, and the text after them replaces
// what stood there; text past the end of the row goes on it.
TEST(OutputFile, TextFileKeepsWhatARowPrintedOverShows) {
  OutputFixture h;
  {
    print::ReportOutput report(config(3, "", "", "over.txt"), 1);
    ASSERT_TRUE(report.ok());
    print::ZPUTOUT(0, 0, "SYS-002   Spreadsheet");
    print::ZPUTOUT(0, 4, "X");
    print::ZPUTOUT(0, 26, "2.1");
    print::ZPUTOUT(0, 8, "  +");
    print::ZPUTOUT(1, 0, "next");
  }
  EXPECT_EQ(readWhole("over.txt"), "SYS-X02   +preadsheet     2.1\nnext\n");
}

// A long text report is written as it prints; a disk that fills at any write of it, or at the
// sync or the rename, leaves the file as it was and no temporary beside it.
TEST(OutputFile, ALongTextReportIsWholeOrTheOldFileStays) {
  const std::string line(100, 'x');
  constexpr int kLines = 25000;  // more than two pieces of the job's writes
  bool sawWhole = false, sawRefused = false;
  for (long n = 1; n <= 8; ++n) {
    SCOPED_TRACE(n);
    OutputFixture h;
    { std::ofstream("big.txt") << "the old list"; }
    FaultFileSystem faults(platform::posixFileSystem());
    h.os.files = &faults;
    faults.fullDiskAt(n);
    h.terminal.type("x");  // acknowledges a failure's message box
    bool ok = false;
    {
      print::ReportOutput report(config(0, "", "", "big.txt"), 1);
      if (report.ok()) {
        for (int i = 0; i < kLines; ++i) print::ZPUTOUT(i % 60, 0, line);
        ok = true;
      }
    }
    h.os.files = &platform::posixFileSystem();
    const std::string text = readWhole("big.txt");
    if (text == "the old list") {
      sawRefused = true;
      EXPECT_TRUE(faults.failed());
    } else {
      sawWhole = true;
      EXPECT_TRUE(ok);
      EXPECT_GT(text.size(), std::size_t(kLines) * line.size());
    }
    EXPECT_FALSE(std::filesystem::exists(".big.txt.part"));
  }
  EXPECT_TRUE(sawRefused);
  EXPECT_TRUE(sawWhole);
}

TEST(OutputFile, UnwritableOrFolderNamesAreRefusedWithTheReason) {
  OutputFixture h;
  std::filesystem::create_directory("dir");
  struct Case {
    std::string name, problem;
  };
  for (const Case& c : std::vector<Case>{{"missing/x.pdf", "missing/ does not exist"},
                                         {"dir", "dir is a folder"},
                                         {"dir/", "no file name is given"},
                                         {"dir/ok.txt", ""}})
    EXPECT_EQ(print::outputFileProblem(c.name), c.problem) << c.name;
}

// Box lines, shades, Greek letters and a letter with a diaeresis, in code page 437.
void printBoxes(const print::PrinterConfig& c) {
  print::ReportOutput report(c, 1, "Stock list");
  ASSERT_TRUE(report.ok());
  print::ZPUTOUT(0, 4, "\xDA\xC4\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xBF");
  print::ZPUTOUT(1, 4, "\xB3 \xE0\xE1\xE3 \xB3 \xEA \xB3   M\x81ller  \xB0\xB1\xB2\xDB");
  print::ZPUTOUT(2, 4, "\xC0\xC4\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xD9");
  print::pageEject();
  print::ZPUTOUT(0, 0,
                 "\xC9\xCD\xCD\xBB \xF1 9.50 \xF8"
                 "C");
}

TEST(OutputFile, PdfEmbedsAUnicodeFontAndReadsAsTheTextFileDoes) {
  OutputFixture h;
  h.env["PAPERCONF"] = (h.folder.path() / "papersize").string();
  { std::ofstream(h.folder.path() / "papersize") << "# the paper of this machine\n\n  Letter\n"; }
  screen::ZWINSTATIC(screen::slot::Owner, values::Value("Ann M\x81ller   "));
  printBoxes(config(0, "", "", "boxes.txt"));
  printBoxes(config(0, "", "", "boxes.pdf"));
  // Read at the font's pitch, 0.602 em of 10 points, each line begins with the half-inch
  // margin, six columns; after it every character stands at its printed column.
  const std::string text = commandOutput("pdftotext -layout -fixed 6.02 boxes.pdf -");
  std::vector<std::string> read = lines(text);
  for (std::string& line : read) {
    EXPECT_EQ(line.substr(0, 6), "      ") << line;
    line.erase(0, 6);
  }
  EXPECT_EQ(read, lines(readWhole("boxes.txt"))) << text;
  for (const char* piece : {"\u250c\u2500\u2500\u2500\u2500\u2500\u252c\u2500\u2500\u2500\u2510",
                            "\u2502 \u03b1\u00df\u03c0 \u2502 \u03a9 \u2502", "M\u00fcller", "\u2591\u2592\u2593\u2588",
                            "\u2554\u2550\u2550\u2557 \u00b1 9.50 \u00b0C"})
    EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;

  // The font is in the file, with its Unicode map.
  const std::string fonts = commandOutput("pdffonts boxes.pdf");
  const std::size_t row = fonts.find("DejaVuSansMono");
  ASSERT_NE(row, std::string::npos) << fonts;
  const std::string fontRow = fonts.substr(row, fonts.find('\n', row) - row);
  EXPECT_NE(fontRow.find("yes yes yes"), std::string::npos) << fonts;  // embedded, subset, Unicode

  const std::string info = commandOutput("pdfinfo boxes.pdf");
  for (const char* field : {"Title:           Stock list\n", "Author:          Ann M\u00fcller\n",
                            "Page size:       612 x 792 pts (letter)", "Pages:           2\n"})
    EXPECT_NE(info.find(field), std::string::npos) << field << "\n" << info;
  EXPECT_NE(info.find("CreationDate:    Mon Dec 21 10:00:00 2026"), std::string::npos) << info;
}

TEST(PdfPages, ThePaperIsTheSystemsOrA4) {
  OutputFixture h;
  const std::string conf = (h.folder.path() / "paper.conf").string();
  struct Case {
    std::string papersize, paperconf, fileText;
    float width, height;
  };
  const Case cases[] = {
      {"letter", "", "", 612, 792},
      {"A3", conf, "letter\n", 842, 1191},  // the variable comes before the file
      {"", conf, "# comment\n\n\tlegal  \n", 612, 1008},
      {"", conf + ".missing", "", 595, 842},
      {"quarto-ish", "", "", 595, 842},  // a paper it does not know
  };
  for (const Case& c : cases) {
    h.env["PAPERSIZE"] = c.papersize;
    h.env["PAPERCONF"] = c.paperconf;
    { std::ofstream(conf) << c.fileText; }
    print::PdfInfo info;
    info.paperWidth = info.paperHeight = 1;
    print::systemPaper(&info);
    EXPECT_EQ(info.paperWidth, c.width) << c.papersize << " " << c.fileText;
    EXPECT_EQ(info.paperHeight, c.height) << c.papersize << " " << c.fileText;
  }
}

TEST(PdfPages, OverprintFormFeedsAndControls) {
  const auto pages = print::printedPages(
      "ab\rX\r\n\x1b"
      "E\tc\f\f");
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0], (std::vector<std::string>{"Xb", "E c"}));
  EXPECT_TRUE(pages[1].empty());
  EXPECT_TRUE(pages[2].empty());
}

}  // namespace
}  // namespace kv::test
