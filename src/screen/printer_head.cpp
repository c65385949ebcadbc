/*
 * Turns a target row and column into line ends, returns and blanks, remembering the position
 * reached; paper cannot move back, so an earlier row ejects the page first.
 */
#include "screen/printer_head.h"

#include <algorithm>

namespace kv::screen {

std::string PrinterHead::moveTo(int toRow, int toCol) {
  toRow = std::max(toRow, 0);
  toCol = std::max(toCol, 0);
  std::string out;
  if (toRow < row) out += eject();
  if (toRow > row) {
    for (int r = row; r < toRow; ++r) out += "\r\n";
    row = toRow;
    col = 0;
  }
  if (toCol < col) {
    out += '\r';
    col = 0;
  }
  out.append(static_cast<std::size_t>(toCol - col), ' ');
  col = toCol;
  return out;
}

std::string PrinterHead::eject() {
  row = 0;
  col = 0;
  return "\f";
}

}  // namespace kv::screen
