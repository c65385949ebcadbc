// The progress bar of long record walks (copy, append, index build): a window with a caption,
// a 0-100 scale and a bar of shaded cells that grows about 52 times over the whole table, so
// the cost per record is one comparison.
#include "screen/progress_bar.h"
#include "screen/draw.h"
#include "screen/runtime.h"
#include "screen/settings.h"
#include "screen/window.h"

namespace kv::screen {

namespace {
constexpr int kBarRow = 14, kBarLeft = 12, kBarLastCol = 65;
constexpr char kBarChar = '\xB1';
}  // namespace

std::string ZDISPGRAPH(std::string_view caption, long recno, long count) {
  Runtime& r = rt();
  DialogState& d = r.dialog;
  if (d.progressHandle == 0) {
    if (count < 10) return {};  // small tables get no bar
    d.progressExploding = r.settings.get(slot::Exploding).logical();
    r.settings.set(slot::Exploding, false);
    d.progressHandle = ZNEWWINDOW(3, 10, 10, 15, 66);
    say(11, 13, centred(caption, 50));
    say(13, 12, "0....10...20...30...40...50...60...70...80...90...100");
    d.progressCol = kBarLeft;
    setCursor(kBarRow, d.progressCol);
    d.progressNext = 1;
  }

  const double rec = static_cast<double>(recno), total = static_cast<double>(count);
  if (rec >= d.progressNext && d.progressCol <= kBarLastCol) {
    while (13 + (rec / total) * 52 > d.progressCol && total > rec && d.progressCol <= kBarLastCol)
      say(kBarRow, d.progressCol++, std::string_view(&kBarChar, 1));
    d.progressNext += total / 52;
    console().show();
  }

  if (recno == count) {
    ZREVWINDOW(d.progressHandle);
    d.progressHandle = 0;
    r.settings.set(slot::Exploding, d.progressExploding);
  }
  return {};
}

}  // namespace kv::screen
