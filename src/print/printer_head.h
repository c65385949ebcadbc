// Where the printer's head stands, and the bytes that move it. Printers are driven by row and
// column only: a row below is reached with one CR LF per row (the column is then 0), a column to
// the right with spaces, a column to the left with a CR and spaces again (so the next text
// overprints the line), a page eject is a form feed that puts the head at row 0, column 0, and a
// row above the current one can only be reached on the next page: eject, then down from row 0.
#pragma once

#include <string>
#include <string_view>

namespace kv::print {

struct PrinterHead {
  int row = 0, col = 0;
  bool operator==(const PrinterHead&) const = default;

  // The bytes that bring the head to (row, col); the head then stands there. Negative
  // coordinates count as 0.
  std::string moveTo(int toRow, int toCol);
  // The same, appended to out.
  void moveTo(int toRow, int toCol, std::string& out);
  // A form feed; the head stands at row 0, column 0.
  std::string eject();
  // Text printed where the head stands moves it right by its length.
  void advance(std::string_view text) { col += static_cast<int>(text.size()); }
};

}  // namespace kv::print
