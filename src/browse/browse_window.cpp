// The browse window: which columns fit from the first visible one, the frame with title,
// headings and blank record rows (built as one block of cells and written in one piece), one
// record row (ZPUTBROWSE), and the sideways scrolls that rebuild the window at its new width.
//
// Layout, with T the row of the heading separator, C the left border and R the record rows:
//   T-4 top border (window style 2), T-3 title, T-2 ╠═╤═╣, T-1 headings, T ╟─┼─╢,
//   T+1 .. T+R record rows, T+R+1 ╚═╧═╝.
// The first visible column is as wide as its value, every further one as wide as its heading;
// columns are added while the right border stays at or left of screen column 79.
#include <algorithm>

#include "browse/browse.h"
#include "browse/browse_keys.h"
#include "browse/browse_runtime.h"
#include "browse/browse_view.h"
#include "platform/keys.h"
#include "screen/colour_string.h"
#include "screen/draw.h"
#include "screen/runtime.h"
#include "screen/settings.h"
#include "screen/window.h"

namespace kv::browse {

namespace {

constexpr char kSeparator = '\xB3';  // │ between the columns of a record row

std::uint8_t attrSlot(int slot) { return static_cast<std::uint8_t>(screen::rt().settings.number(slot)); }

// A row of the frame block: its left end, a run of fill per column joined by the junction, its
// right end, all in the frame attribute.
void frameRow(std::string& image, char leftEnd, char fill, char junction, char rightEnd, const std::vector<int>& widths,
              std::uint8_t attr) {
  auto cell = [&](char ch) {
    image += ch;
    image += static_cast<char>(attr);
  };
  cell(leftEnd);
  for (std::size_t i = 0; i < widths.size(); ++i) {
    if (i) cell(junction);
    for (int k = 0; k < widths[i]; ++k) cell(fill);
  }
  cell(rightEnd);
}

// A row of text between the side borders: the characters of inner, separators and frame
// characters in lineAttr, everything else in textAttr.
void textRow(std::string& image, const std::string& inner, std::uint8_t textAttr, std::uint8_t lineAttr,
             std::uint8_t sideAttr) {
  image += '\xBA';
  image += static_cast<char>(sideAttr);
  for (char ch : inner) {
    image += ch;
    image += static_cast<char>(ch == kSeparator ? lineAttr : textAttr);
  }
  image += '\xBA';
  image += static_cast<char>(sideAttr);
}

bool windowOpen(int handle) {
  const screen::WindowRecord* w = screen::rt().windows.find(handle);
  return w && w->open();
}

bool sameRectangle(int handle, int top, int left, int bottom, int right) {
  const std::array<int, 4> r = screen::ZWINCOORD(handle);
  return r[0] == top && r[1] == left && r[2] == bottom && r[3] == right;
}

}  // namespace

std::string columnText(int column, int width) {
  const BrowseState& s = br().state;
  std::string text = s.definition->columns[static_cast<std::size_t>(column - 1)].value(*s.area);
  text.resize(static_cast<std::size_t>(width), ' ');
  return text;
}

void layColumns() {
  BrowseState& s = br().state;
  const auto& columns = s.definition->columns;
  const int n = static_cast<int>(columns.size());
  s.firstColumn = std::clamp(s.firstColumn, 1, n);
  const int first = static_cast<int>(columns[static_cast<std::size_t>(s.firstColumn - 1)].value(*s.area).size());
  s.widths.assign(1, first);
  int border = s.left + 1 + first;  // the right border's column so far
  s.lastColumn = s.firstColumn;
  for (int k = s.firstColumn + 1; k <= n; ++k) {
    const int w = static_cast<int>(columns[static_cast<std::size_t>(k - 1)].heading.size());
    if (border + w + 1 > 79) break;
    s.widths.push_back(w);
    border += w + 1;
    s.lastColumn = k;
  }
  // A title longer than the columns widens the window as far as the screen allows (the last
  // column takes the room), so that a title naming a report or file is not cut off.
  const int wanted = static_cast<int>(screen::trim(s.title).size()) - (border - s.left - 1);
  if (wanted > 0 && border < 79) {
    const int extra = std::min(wanted, 79 - border);
    s.widths.back() += extra;
    border += extra;
  }
  s.right = border;
  s.innerWidth = border - s.left - 1;
  s.blankRow.clear();
  for (std::size_t i = 0; i < s.widths.size(); ++i) {
    if (i) s.blankRow += kSeparator;
    s.blankRow.append(static_cast<std::size_t>(s.widths[i]), ' ');
  }
}

void ZSETUPS() {
  BrowseRuntime& b = br();
  BrowseState& s = b.state;
  screen::Settings& settings = screen::rt().settings;
  layColumns();
  const int top = s.top - 4, bottom = s.top + s.rows + 1;
  BrowseLevel& level = b.levels[static_cast<std::size_t>(s.level)];

  const bool open = windowOpen(level.window);
  if (open && !s.rebuild && sameRectangle(level.window, top, s.left, bottom, s.right)) {
    screen::ZWINDOW(2, top, s.left, bottom, s.right);  // a resumed browse: redrawn in place
  } else {
    values::Value exploding;
    if (open) {
      exploding = settings.set(screen::slot::Exploding, false);
      screen::ZREVWINDOW(level.window);
    }
    level.window = screen::ZNEWWINDOW(2, top, s.left, bottom, s.right);
    if (open) settings.set(screen::slot::Exploding, exploding);
  }

  // The rows from the title down, as one block over the window.
  const std::uint8_t heading = attrSlot(screen::slot::HeadingAttr), frame = attrSlot(screen::slot::FrameAttr);
  const std::uint8_t empty = screen::attrOf(settings.text(screen::slot::FrameColour));
  const auto& columns = s.definition->columns;
  std::string image;
  textRow(image, screen::centred(s.title, static_cast<std::size_t>(s.innerWidth)), heading, frame, frame);
  frameRow(image, '\xCC', '\xCD', '\xD1', '\xB9', s.widths, frame);
  std::string headings;
  for (std::size_t i = 0; i < s.widths.size(); ++i) {
    if (i) headings += kSeparator;
    headings += screen::padRight(columns[static_cast<std::size_t>(s.firstColumn - 1) + i].heading,
                                 static_cast<std::size_t>(s.widths[i]));
  }
  textRow(image, headings, heading, frame, frame);
  frameRow(image, '\xC7', '\xC4', '\xC5', '\xB6', s.widths, frame);
  for (int r = 0; r < s.rows; ++r) textRow(image, s.blankRow, empty, empty, frame);
  frameRow(image, '\xC8', '\xCD', '\xCF', '\xBC', s.widths, frame);
  screen::buffer().restore(s.top - 3, s.left, bottom, s.right, image);
}

int ZPUTBROWSE(int row, int textAttr, int lineAttr) {
  const BrowseState& s = br().state;
  std::string line;
  line.reserve(static_cast<std::size_t>(s.innerWidth) * 2);
  auto put = [&](const std::string& text, int attr) {
    for (char ch : text) {
      line += ch;
      line += static_cast<char>(attr);
    }
  };
  for (std::size_t i = 0; i < s.widths.size(); ++i) {
    if (i) put(std::string(1, kSeparator), lineAttr);
    put(columnText(s.firstColumn + static_cast<int>(i), s.widths[i]), textAttr);
  }
  screen::buffer().restore(row, s.left + 1, row, s.left + s.innerWidth, line);
  return 1;
}

void drawBlankRow(int row) {
  const BrowseState& s = br().state;
  screen::sayAttr(row, s.left + 1, s.blankRow, screen::attrOf(screen::rt().settings.text(screen::slot::FrameColour)));
}

void drawCurrent(bool highlighted) {
  const BrowseState& s = br().state;
  using namespace screen::slot;
  if (highlighted) ZPUTBROWSE(s.top + s.highlighted, attrSlot(HighlightAttr), attrSlot(HighlightFrameAttr));
  else ZPUTBROWSE(s.top + s.highlighted, attrSlot(NormalAttr), attrSlot(FrameAttr));
}

void rebuildWindow() {
  BrowseState& s = br().state;
  s.rebuild = true;
  ZSETUPS();
  s.rebuild = false;
}

namespace {

void repaintAfterScroll() {
  if (br().scrollReset) ZREDISP(true);
  else ZZREDISP();
}

void resetHighlight() {
  if (br().scrollReset) br().state.highlighted = 1;
}

}  // namespace

void scrollSideways(int key) {
  BrowseState& s = br().state;
  const int n = static_cast<int>(s.definition->columns.size());
  switch (key) {
    case key::Right:
      if (s.lastColumn >= n) {
        clearTypeAhead();
        return;
      }
      for (;;) {
        s.firstColumn = std::min(s.firstColumn + 1, n);
        resetHighlight();
        rebuildWindow();
        if (waitingKey() == key::Right && s.lastColumn < n) {
          takeKey();
          continue;
        }
        clearTypeAhead();
        break;
      }
      break;
    case key::Left:
      if (s.firstColumn <= 1) {
        clearTypeAhead();
        return;
      }
      for (;;) {
        s.firstColumn = std::max(s.firstColumn - 1, 1);
        resetHighlight();
        rebuildWindow();
        if (waitingKey() == key::Left && s.firstColumn > 1) {
          takeKey();
          continue;
        }
        clearTypeAhead();
        break;
      }
      break;
    case key::CtrlLeft:
      s.firstColumn = 1;
      resetHighlight();
      rebuildWindow();
      break;
    case key::CtrlRight:
      if (s.firstColumn == 1 && s.lastColumn >= n) return;
      s.firstColumn = s.lastColumn;
      resetHighlight();
      rebuildWindow();
      break;
    default: return;
  }
  repaintAfterScroll();
}

std::string keyBarText(std::string_view options) {
  if (options.empty() || options == "E") return "Highlight desired item then press Enter to select, or Escape to exit";
  std::string text;
  if (options.find('A') != std::string_view::npos) text += "Ins=Add,";
  if (options.find('D') != std::string_view::npos) text += "Del=Delete,";
  if (options.find('E') != std::string_view::npos) text += "Enter=Select,";
  return text + "PgUp/PgDn for more,Home=top,End=bottom,Esc=Exit";
}

}  // namespace kv::browse
