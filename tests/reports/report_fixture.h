// An inventory folder for the fixed reports: records put in by another station, the report run
// on this one, and the printed bytes cut into pages (at each form feed) and rows (at each
// CR LF), with a builder for the rows a test expects.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "store/file_access.h"
#include "support/data_fixture.h"

namespace kv::test {

// The bytes of one printed row: each text padded to its column, a text left of where the row
// has got to printed after a CR and blanks, over what is already there.
inline std::string row(const std::vector<std::pair<int, std::string>>& pieces) {
  std::string out;
  std::size_t col = 0;
  for (const auto& [at, text] : pieces) {
    const auto to = static_cast<std::size_t>(at);
    if (to < col) {
      out += '\r';
      col = 0;
    }
    out.append(to - col, ' ');
    out += text;
    col = to + text.size();
  }
  return out;
}
inline std::string row(int col, const std::string& text) { return row({{col, text}}); }

// Pages of rows: page 0 is what came before the first form feed; a page's row 0 is what
// followed the form feed on its own line.
using Pages = std::vector<std::vector<std::string>>;
inline Pages pagesOf(const std::string& bytes) {
  Pages pages(1);
  pages.back().emplace_back();
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\f') {
      pages.emplace_back(1);
    } else if (bytes.compare(i, 2, "\r\n") == 0) {
      pages.back().emplace_back();
      ++i;
    } else {
      pages.back().back() += bytes[i];
    }
  }
  return pages;
}

// One system record: number, and the rest blank unless given.
inline FieldValues systemRecord(const std::string& sysNo, FieldValues more = {}) {
  more.insert(more.begin(), {"sys_no", sysNo});
  return more;
}

struct ReportFixture : ::testing::Test {
  DataFixture data;
  // The bytes of the last job the report printed ("" when none was finished).
  std::string printed() const { return data.sh.printer.lastPrinted(); }
  std::size_t jobs() const { return data.sh.printer.jobs.size(); }
  // Puts the print levels into the user parameters' record.
  void setLevels(const FieldValues& values) {
    OtherStation other(data);
    table::WorkArea* a = other.openAt("options", 1);
    ASSERT_TRUE(a);
    for (const auto& [field, value] : values) ASSERT_TRUE(a->put(field, value)) << field;
    ASSERT_TRUE(a->write());
  }
};

}  // namespace kv::test
