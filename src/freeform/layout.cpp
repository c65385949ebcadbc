#include "freeform/layout.h"

#include <algorithm>

#include "screen/draw.h"
#include "values/picture.h"

namespace kv::freeform {

Layout buildLayout(const std::vector<ColumnSpec>& columns, const std::array<int, 3>& widths, TotalsMode mode) {
  Layout l;
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (mode != TotalsMode::TotalsOnly || columns[i].isTotal()) l.shown.push_back(i);

  auto newPart = [&l](const char* start) {
    for (auto* v : {&l.titles, &l.underline, &l.totals, &l.totalsUnder, &l.subtotals, &l.subtotalsUnder})
      v->emplace_back(start);
  };
  newPart("");
  int running = 0;
  for (std::size_t s = 0; s < l.shown.size(); ++s) {
    const ColumnSpec& c = columns[l.shown[s]];
    const int n = std::max(c.width, 0);
    running += n + 1;
    if (running > widths[0]) l.level = std::max(l.level, 2);
    if (running > widths[1]) l.level = 3;
    if (running > widths[2] && !l.wrapped && s > 0) {
      l.wrapped = true;
      l.wrapAt = s;
      newPart(" ");
    }
    const std::size_t part = l.titles.size() - 1;
    const auto un = static_cast<std::size_t>(n);
    l.titles[part] += " " + screen::centred(screen::trim(c.title), un);
    l.underline[part] += " " + std::string(un, '=');
    if (c.isTotal()) {
      // A number's width under its mask: no date is formatted, so no date settings are needed.
      const std::size_t m = values::formatValue(values::Value(0.0), c.mask, values::DateSettings{"", 0}).size();
      const std::size_t lead = un > m ? un - m : 0;
      for (auto* line : {&l.totals[part], &l.subtotals[part]}) *line += std::string(lead + 1, ' ');
      l.slots.push_back({l.shown[s], static_cast<int>(part), l.totals[part].size(), m});
      for (auto* line : {&l.totals[part], &l.subtotals[part]}) *line += std::string(m, ' ');
      l.totalsUnder[part] += " " + std::string(un, '=');
      l.subtotalsUnder[part] += " " + std::string(un, '-');
    } else {
      for (auto* line : {&l.totals[part], &l.subtotals[part], &l.totalsUnder[part], &l.subtotalsUnder[part]})
        *line += std::string(un + 1, ' ');
    }
  }
  return l;
}

std::string fillSlots(const std::string& part, int partNo, const std::vector<TotalSlot>& slots,
                      const std::vector<std::string>& texts) {
  std::string out = part;
  // How far the slots after one that had to move right have moved with it, and where the text
  // of the slot before ends.
  std::size_t shift = 0, used = 0;
  for (std::size_t i = 0; i < slots.size() && i < texts.size(); ++i) {
    const TotalSlot& s = slots[i];
    if (s.part != partNo) continue;
    const std::string& t = texts[i];
    const std::size_t end = s.pos + s.width + shift;
    if (out.size() < end) out.resize(end, ' ');
    // A total wider than its slot ends under the column's right edge all the same and takes the
    // blanks to its left; only where it would touch the total before it does the rest of the
    // line move right.
    std::size_t start = end > t.size() ? end - t.size() : 0;
    if (start < used + 1) {
      const std::size_t more = used + 1 - start;
      out.insert(end, more, ' ');
      shift += more;
      start += more;
    }
    out.replace(start, t.size(), t);
    used = start + t.size();
  }
  return out;
}

}  // namespace kv::freeform
