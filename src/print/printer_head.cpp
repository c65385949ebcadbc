/*
 * Works out the bytes of a head move and updates row and col as if they were already sent, so
 * callers must send them in the order produced.
 */
#include "print/printer_head.h"

#include <algorithm>

namespace kv::print {

std::string PrinterHead::moveTo(int toRow, int toCol) {
  std::string out;
  moveTo(toRow, toCol, out);
  return out;
}

void PrinterHead::moveTo(int toRow, int toCol, std::string& out) {
  toRow = std::max(toRow, 0);
  toCol = std::max(toCol, 0);
  // From (5, 10) to (2, 4) this gives a form feed, two CR LF and four spaces.
  if (toRow < row) out += eject();
  if (toRow > row) {
    for (int r = row; r < toRow; ++r) out.append("\r\n", 2);
    row = toRow;
    col = 0;
  }
  if (toCol < col) {
    out += '\r';
    col = 0;
  }
  out.append(static_cast<std::size_t>(toCol - col), ' ');
  col = toCol;
}

std::string PrinterHead::eject() {
  row = 0;
  col = 0;
  return "\f";
}

}  // namespace kv::print
