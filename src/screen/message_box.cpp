// The message box: a framed box sized to its text in the dialog area, shown in the dialog
// colours. Without an action it beeps and stays up for two seconds per line; a key ends the
// wait early. A key pressed while the box shows acknowledges it and is taken with it: the Enter
// that closes "Missing ..." must not go on to run the menu item underneath. Keys typed before
// the box appeared were meant for the screen and stay in the keyboard buffer for it.
#include <algorithm>
#include <cmath>

#include "screen/alerts.h"
#include "screen/colour_string.h"
#include "screen/colours.h"
#include "screen/draw.h"
#include "screen/message_box.h"
#include "screen/runtime.h"
#include "screen/settings.h"
#include "screen/window.h"
#include "screen/word_wrap.h"

namespace kv::screen {

using values::Value;

values::Value ZDIALOGBOX(std::string_view text, std::function<values::Value()> action, bool close,
                         std::optional<DialogArea> area) {
  Runtime& r = rt();
  // A form's key bar must not make code run inside the box think a form is being filled.
  const bool keyBar = r.editor.keyBar;
  r.editor.keyBar = false;
  const Value exploding = r.settings.get(slot::Exploding);
  const std::string previousCode = ZCOLORS(r.settings.text(slot::DialogCode));

  if (area) r.dialog.area = *area;
  const DialogArea a = r.dialog.area;

  const int areaWidth = a.right - a.left;
  const std::string trimmed = trimRight(text);
  const double len = static_cast<double>(trimmed.size());
  const int n = std::max<int>(1, static_cast<int>(wordWrap(text, areaWidth).size()));

  double w = (n < 2 ? len : areaWidth) + 1;
  if (len / n + 7 < w) w = len / n + 7;
  std::vector<std::string> lines = wordWrap(text, static_cast<int>(w));
  // The narrowed width is an estimate from the average line: when long words make the text
  // need more lines than the box has, the box takes the area's full width instead.
  if (static_cast<int>(lines.size()) > n) {
    w = areaWidth + 1;
    lines = wordWrap(text, static_cast<int>(w));
  }

  const double leftPos = std::max<double>(a.left, (a.left + a.right) * 0.5 - len * 0.5);
  const int top = a.top;
  const int left = static_cast<int>(leftPos);
  // The box ends below the last row text may use, never lower, so its frame stays whole.
  const int bottom = std::min(top + n + 1, std::max(a.lastRow + 1, top + 2));
  const int right = static_cast<int>(leftPos + w + 1);

  const int handle = ZNEWWINDOW(r.settings.number(slot::PopupBorder), top, left, bottom, right, false);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int row = top + 1 + static_cast<int>(i);
    if (row > a.lastRow || row >= bottom) break;
    say(row, left + 1, lines[i]);
  }

  Value result = false;
  if (action) {
    result = action();
  } else {
    // Whether a key was typed ahead is asked before the box reaches the screen: nobody can
    // answer a box not yet seen, so a key waiting then was meant for the screen, and a key
    // pressed from then on answers the box. (Asked after showing it, a quick answer to a box
    // shown by a slow machine would pass for typed ahead and run the item under the box.)
    const bool typedAhead = console().peekKey() != 0;
    console().show();
    ZERRORBEEP();
    if (!typedAhead && console().waitKey(std::max(2 * n, 1) * 1000)) (void)console().readKey(0);
  }

  if (close) ZREVWINDOW(handle);
  ZCOLORS(previousCode);
  r.settings.set(slot::Exploding, exploding);
  r.editor.keyBar = keyBar;
  return result;
}

DialogArea ZDIALOGSET() { return rt().dialog.area; }

DialogArea ZDIALOGSET(const DialogArea& area) {
  const DialogArea previous = rt().dialog.area;
  rt().dialog.area = area;
  return previous;
}

}  // namespace kv::screen
