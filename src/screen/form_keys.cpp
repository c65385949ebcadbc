// How a form moves between its fields apart from ZGET itself: the key bar of sequential entry
// (ZBKEY), stepping the field number over a position without a field (ZSETGET), and picking one
// field to change (ZEDITNO).
#include <algorithm>

#include "platform/keys.h"
#include "screen/colour_string.h"
#include "screen/draw.h"
#include "screen/field_number.h"
#include "screen/form_keys.h"
#include "screen/key_names.h"
#include "screen/key_wait.h"
#include "screen/runtime.h"
#include "screen/settings.h"

namespace kv::screen {

namespace {
constexpr int kKeyBarRow = 24;
constexpr std::string_view kDefaultKeyBar =
    "\x18=Previous Item \x19=Next Item  PgUp=Top/Previous Screen  PgDn=Next Page ";
}  // namespace

// Even this plain query resets the FurthestField slot to 0, so it is not free of side effects.
bool ZBKEY() {
  rt().settings.set(slot::FurthestField, 0);
  return rt().editor.keyBar;
}

bool ZBKEY(bool show, std::string_view text) {
  Runtime& r = rt();
  const bool was = r.editor.keyBar;
  r.settings.set(slot::FurthestField, 0);
  r.settings.set(slot::FastForward, false);
  if (show) {
    sayIn(kKeyBarRow, 0, centred(text.empty() ? kDefaultKeyBar : text, 80), r.settings.text(slot::ReverseColour));
    setColour(r.settings.text(slot::StandardColour));
  } else if (was) {
    clearRect(kKeyBarRow, 0, kKeyBarRow, 79);
  }
  r.editor.keyBar = show;
  return was;
}

// The bounce flag keeps a backward key from holding the form at field 1. With the number at 1 and
// PgUp as last key, the first call clamps 0 to 1 and sets the flag; the next call, with the same
// key, goes on to 2 and clears it.
void ZSETGET() {
  EditorState& ed = rt().editor;
  if (!ed.keyBar) return;
  int n = fieldNumber();
  const int last = console().lastKey();
  const Settings& s = rt().settings;
  const bool back = last == s.number(slot::PageUpKey) || last == s.number(slot::PrevKey);
  if (back && !ed.setGetBounce) {
    --n;
    if (n < 1) {
      n = 1;
      ed.setGetBounce = true;  // the next call moves on, so a screen cannot stop here
    }
  } else {
    ++n;
    ed.setGetBounce = false;
  }
  setFieldNumber(n);
}

int ZEDITNO(const std::vector<int>& rows, const std::vector<int>& cols) {
  Runtime& r = rt();
  const Settings& s = r.settings;
  auto name = [&](int slotNo) { return ZIKEYTOC(s.number(slotNo)); };
  messageCentred(name(slot::PrevKey) + "/" + name(slot::NextKey) + "=Previous/Next, " + name(slot::FirstKey) + "/" +
                     name(slot::LastKey) + "=First/Last, " + name(slot::SelectKey) + "=Select, " +
                     name(slot::CancelKey) + "=Exit",
                 s.text(slot::MessageColour));
  setCursorShape(platform::CursorShape::Hidden);

  const int count = static_cast<int>(std::min(rows.size(), cols.size()));
  int current = 0;
  if (count > 0) {
    const int n = r.editor.fieldNo.value_or(0);
    current = n >= 1 && n <= count ? n : 1;
  }
  while (count > 0) {
    const int row = rows[current - 1], col = cols[current - 1];
    std::string saved = buffer().save(row, col, row, col + 2);
    sayAttr(row, col, "\xCD\xCD", standardAttr());
    int k = keyWait({"ZEDITNO.LIB", 0, false});
    buffer().restore(row, col, row, col + 2, saved);
    if (k == key::Down || k == key::Right) {
      current = current == count ? 1 : current + 1;
    } else if (k == key::Up || k == key::Left) {
      current = current == 1 ? count : current - 1;
    } else if (k == key::Home) {
      current = 1;
    } else if (k == key::End) {
      current = count;
    } else if (k == key::Esc) {
      current = 0;
      break;
    } else if (k == key::Enter) {
      break;
    }
  }
  clearMessageLine();
  return current;
}

}  // namespace kv::screen
