// The drawn form as plain text, to compare with a small golden: the rows of the form's window,
// its frame included, in UTF-8 (box-drawing characters readable in the test), each row without
// its trailing blanks. It begins with a line break, so that a raw-string golden starts on a line
// of its own.
#pragma once

#include <string>

#include "platform/cp437.h"
#include "support/data_fixture.h"

namespace kv::test {

inline std::string drawnForm(const DataFixture& f, int top, int left, int bottom, int right) {
  std::string out = "\n";
  for (int r = top; r <= bottom; ++r) {
    std::string row = platform::cp437ToUtf8(f.text(r, left, static_cast<std::size_t>(right - left + 1)));
    row.erase(row.find_last_not_of(' ') + 1);
    out += row + "\n";
  }
  return out;
}

}  // namespace kv::test
