// The page layout of a free-form report, built column by column in the stored order: which
// columns are shown, the print level whose width fits them, where the line wraps (at most once,
// when even the widest level is too narrow), the heading lines and the templates of the totals
// and subtotal lines with one slot per total column.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "freeform/definition.h"

namespace kv::freeform {

// 1 detail and grand totals, 2 detail, subtotals and grand totals, 3 grand totals only.
enum class TotalsMode { Detail = 1, Subtotals = 2, TotalsOnly = 3 };

struct TotalSlot {
  std::size_t column;  // index into the report's columns
  int part;            // 0 the first printed line, 1 the second of a wrapped line
  std::size_t pos;     // where the formatted total starts in that part
  std::size_t width;   // the length of 0 through the column's picture
};

struct Layout {
  int level = 1;  // 1 to 3
  bool wrapped = false;
  std::vector<std::size_t> shown;  // indexes of the shown columns, in order
  std::size_t wrapAt = 0;          // the first shown column of the second part (when wrapped)
  // One entry per part (two when wrapped).
  std::vector<std::string> titles, underline, totals, totalsUnder, subtotals, subtotalsUnder;
  std::vector<TotalSlot> slots;
  std::size_t partOf(std::size_t shownIndex) const { return wrapped && shownIndex >= wrapAt ? 1 : 0; }
};

// The layout for the columns at the three levels' line widths.
Layout buildLayout(const std::vector<ColumnSpec>& columns, const std::array<int, 3>& widths, TotalsMode mode);

// A template part with each of its slots filled by the value's text through the column's
// picture, right-aligned to the slot's end. A text wider than its slot reaches into the blanks
// to its left; when it would touch the text of the slot before, the rest of the part moves right.
std::string fillSlots(const std::string& part, int partNo, const std::vector<TotalSlot>& slots,
                      const std::vector<std::string>& texts);

}  // namespace kv::freeform
