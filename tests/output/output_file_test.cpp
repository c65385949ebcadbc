// Output files of printer configurations: a PDF read back gives the printed lines, one page per
// form feed; a text file is UTF-8 with its form feeds; a file that cannot be written is refused
// before anything prints, and an aborted job leaves no file.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "output/output_file.h"
#include "output/pdf_pages.h"
#include "output_fixture.h"
#include "screen/draw.h"
#include "screen/output_state.h"
#include "screen/output_text.h"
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
void printReport(const output::PrinterConfig& c) {
  output::ReportOutput report(c, 2);
  ASSERT_TRUE(report.ok());
  screen::ZPUTOUT(1, 10, "Software List");
  screen::ZPUTOUT(3, 0, "SYS-001   Word Processor   5.0");
  screen::ZPUTOUT(4, 0, "SYS-002   Spreadsheet");
  screen::ZPUTOUT(4, 25, "2.1");
  screen::pageEject();
  screen::ZPUTOUT(0, 0, "Page two");
  screen::ZPUTOUT(5, 0, kWide);
  screen::pageEject();
  screen::ZPUTOUT(2, 0, "Total: 2");
}

TEST(OutputFile, PdfReadsBackAsThePrintedLinesOnePagePerFormFeed) {
  OutputFixture h;
  printReport(config(0, "\\027E", "\\027E", "report.pdf"));
  ASSERT_TRUE(std::filesystem::exists("report.pdf"));
  EXPECT_EQ(screen::output().lastWhere, "report.pdf");
  EXPECT_TRUE(h.printer.log.empty());  // the printer saw nothing
  const std::string text = commandOutput("pdftotext -layout report.pdf -");
  EXPECT_EQ(lines(text), (std::vector<std::string>{"          Software List", "SYS-001   Word Processor   5.0",
                                                   "SYS-002   Spreadsheet    2.1", "Page two",
                                                   kWide, "Total: 2"}))
      << text;
  const std::string info = commandOutput("pdfinfo report.pdf");
  EXPECT_NE(info.find("Pages:           3\n"), std::string::npos) << info;
}

TEST(OutputFile, TextFileIsUtf8WithFormFeedsAndNoControlStrings) {
  OutputFixture h;
  {
    output::ReportOutput report(config(3, "\\027E", "\\027(s0B", "out/list.txt"), 1);
    EXPECT_FALSE(report.ok());  // the folder out/ does not exist
  }
  EXPECT_FALSE(std::filesystem::exists("out/list.txt"));
  std::filesystem::create_directory("out");
  {
    output::ReportOutput report(config(3, "\\027E", "\\027(s0B", "out/list.txt"), 1);
    ASSERT_TRUE(report.ok());
    screen::ZPUTOUT(0, 0, "Cost \xC4\xC4 9.50");
    screen::pageEject();
    screen::ZPUTOUT(1, 2, "end");
  }
  EXPECT_EQ(readWhole("out/list.txt"), "Cost \u2500\u2500 9.50\f\r\n  end");
  EXPECT_EQ(std::filesystem::directory_iterator("out")->path().filename(), "list.txt");  // no temporary left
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
    bool ok = false;
    {
      output::ReportOutput report(config(0, "", "", "big.txt"), 1);
      if (report.ok()) {
        for (int i = 0; i < kLines; ++i) screen::ZPUTOUT(i % 60, 0, line);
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
  for (const Case& c : std::vector<Case>{{"missing/x.pdf", "missing/ is not a folder"},
                                         {"dir", "dir is a folder"},
                                         {"dir/", "no file name is given"},
                                         {"dir/ok.txt", ""}})
    EXPECT_EQ(output::outputFileProblem(c.name), c.problem) << c.name;
}

TEST(PdfPages, OverprintFormFeedsAndControls) {
  const auto pages = output::printedPages("ab\rX\r\n\x1b" "E\tc\f\f");
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0], (std::vector<std::string>{"Xb", "E c"}));
  EXPECT_TRUE(pages[1].empty());
  EXPECT_TRUE(pages[2].empty());
}

}  // namespace
}  // namespace kv::test
