// Moving through the records: one record down or up (ZBLINEDOWN, ZBLINEUP) and repainting the
// page (ZREDISP). Up and Down keys typed ahead are consumed inside the moves, one record each,
// without going back to the search field; a PgDn or PgUp typed ahead becomes the run of moves
// it stands for. A one-record move scrolls the record rows by one screen row and draws only the
// new row; a repaint is one buffered update and draws no records when Esc or Ins is waiting
// (the browse is about to end).
#include <algorithm>
#include <vector>

#include "browse/browse.h"
#include "browse/browse_keys.h"
#include "browse/browse_runtime.h"
#include "browse/browse_view.h"
#include "platform/keys.h"
#include "screen/colour_string.h"
#include "screen/draw.h"
#include "screen/runtime.h"
#include "screen/settings.h"
#include "store/file_access.h"

namespace kv::browse {

namespace {

void check(const table::Status& s) {
  if (!s) store::reportFailure(s);
}

std::uint8_t attrSlot(int slot) { return static_cast<std::uint8_t>(screen::rt().settings.number(slot)); }

// Scrolls the record rows first .. last of the page by n screen rows (n > 0 up).
void scrollRows(int first, int last, int n) {
  const BrowseState& s = br().state;
  screen::buffer().scroll(s.top + first, s.left + 1, s.top + last, s.left + s.innerWidth, n,
                          attrSlot(screen::slot::NormalAttr));
}

}  // namespace

int pageDownKeys() {
  const BrowseState& s = br().state;
  if (s.highlighted <= 1) return s.rows - 2;
  if (s.highlighted >= s.rows) return s.rows - 1;
  return s.rows - s.highlighted - 1;
}

int pageUpKeys() {
  const BrowseState& s = br().state;
  return s.highlighted <= 1 ? s.rows - 1 : s.highlighted - 2;
}

void ZBLINEDOWN() {
  BrowseState& s = br().state;
  table::WorkArea& a = *s.area;
  drawCurrent(false);
  for (;;) {
    check(a.skip(1));
    if (s.highlighted < s.filled && !a.eof()) {
      ++s.highlighted;
    } else if (a.eof() || !inRange()) {
      // Past the last record of the range: back onto it (an empty range stays beyond the last).
      check(a.eof() ? a.goBottom() : a.skip(-1));
      if (!inRange()) goBeyondLast();
      clearTypeAhead();
    } else {
      scrollRows(1, s.filled, 1);
      drawCurrent(false);
    }
    const int next = waitingKey();
    if (next == key::Down) {
      takeKey();
      continue;
    }
    if (next == key::PgDn) {
      // The PgDn is replaced by the Down keys it stands for from the highlighted row (not by a
      // full page of Downs on top of this pass's own move), so that a PgDn typed ahead moves as
      // far as one read by the main loop: the highlight reaches the last row or, standing there,
      // moves exactly one page on, however fast the keys came.
      clearTypeAhead();
      putKeys(key::Down, pageDownKeys());
      continue;
    }
    break;
  }
  drawCurrent(true);
}

void ZBLINEUP() {
  BrowseState& s = br().state;
  table::WorkArea& a = *s.area;
  drawCurrent(false);
  for (;;) {
    check(a.skip(-1));
    if (s.highlighted > 1 && !a.bof()) {
      --s.highlighted;
    } else if (a.bof() || !inRange()) {
      // Before the first record of the range: back onto it, and the Up keys waiting are dropped.
      if (a.bof()) {
        check(a.goTop());
        if (!inRange()) goBeyondLast();
      } else {
        check(a.skip(1));
      }
      ZBFLUSH(key::Up);
    } else {
      ++s.filled;
      scrollRows(1, s.rows, -1);
      drawCurrent(false);
    }
    const int next = waitingKey();
    if (next == key::Up) {
      takeKey();
      continue;
    }
    if (next == key::PgUp) {
      // As for PgDn: the Up keys a PgUp stands for from the highlighted row.
      clearTypeAhead();
      putKeys(key::Up, pageUpKeys());
      continue;
    }
    break;
  }
  s.filled = std::min(s.filled, s.rows);
  drawCurrent(true);
}

void ZGETOUT() {
  const int last = screen::console().lastKey();
  if (last == key::Down) ZBLINEDOWN();
  else if (last == key::Up) ZBLINEUP();
}

void ZBFLUSH(int key) {
  while (waitingKey() == key && key != 0) takeKey();
}

void ZREDISP(bool fromCurrent) {
  BrowseState& s = br().state;
  table::WorkArea& a = *s.area;
  if (!fromCurrent && s.highlighted > 1) check(a.skip(-(s.highlighted - 1)));
  if (!inRange()) {
    check(a.skip(1));
    if (!inRange()) goBeyondLast();
  }
  const std::uint32_t first = position();
  s.filled = 0;
  platform::DisplayBatch batch(screen::console());
  const int next = waitingKey();
  std::uint32_t atHighlight = first, lastDrawn = first;
  if (next != key::Esc && next != key::Ins) {
    const std::uint8_t text = attrSlot(screen::slot::NormalAttr), line = attrSlot(screen::slot::FrameAttr);
    int drawn = 0;
    while (drawn < s.rows && !a.eof() && inRange()) {
      ZPUTBROWSE(s.top + 1 + drawn, text, line);
      ++drawn;
      lastDrawn = a.recno();
      if (drawn == s.highlighted) atHighlight = lastDrawn;
      if (drawn == s.rows) break;
      check(a.skip(1));
    }
    for (int r = drawn + 1; r <= s.rows; ++r) drawBlankRow(s.top + r);
    s.filled = std::max(drawn, 1);
    if (s.highlighted > s.filled) {
      s.highlighted = s.filled;
      atHighlight = lastDrawn;
    }
  } else {
    // The browse ends with the waiting key: nothing to show, the page starts on the first row.
    s.filled = 1;
    s.highlighted = 1;
  }
  goBackTo(atHighlight);
  drawCurrent(true);
}

void ZZREDISP() { ZREDISP(false); }

}  // namespace kv::browse
