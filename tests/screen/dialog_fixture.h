// A runtime started as the program starts it (border styles, the default colour code), with a
// key reader that keeps a copy of the screen at every key wait, so a test can look at a list
// or box while it is shown.
#pragma once

#include <vector>

#include "platform/screen_buffer.h"
#include "screen/colour_string.h"
#include "screen/colours.h"
#include "screen/draw.h"
#include "screen/key_wait.h"
#include "screen/settings.h"
#include "support/headless_runtime.h"

namespace kv::test {

struct DialogRuntime : HeadlessRuntime {
  DialogRuntime() {
    screen::ZWINSTATIC(screen::slot::MenuBorder, 2);
    screen::ZWINSTATIC(screen::slot::PopupBorder, 1);
    screen::ZCOLORS("3;0>1<Y");
    screen.keyWait.reader = [this](double timeout) {
      seen.push_back(screen.console.screen());
      return screen::plainKeyRead(timeout);
    };
  }
  char ch(int r, int c) const { return static_cast<char>(screen.console.screen().at(r, c).ch); }
  // The screen as it was at each key wait.
  std::vector<platform::ScreenBuffer> seen;
};

// Attributes of the dialog colour code, read by applying it and putting the old one back.
struct DialogAttrs {
  int normal = 0, highlight = 0, frame = 0, standard = 0, frameColour = 0;
  static DialogAttrs get() {
    using screen::ZWINSTATIC;
    namespace slot = screen::slot;
    const std::string old = screen::ZCOLORS(ZWINSTATIC(slot::DialogCode).text());
    DialogAttrs a;
    a.normal = static_cast<int>(ZWINSTATIC(slot::NormalAttr).number());
    a.highlight = static_cast<int>(ZWINSTATIC(slot::HighlightAttr).number());
    a.frame = static_cast<int>(ZWINSTATIC(slot::FrameAttr).number());
    a.standard = screen::standardAttr();
    a.frameColour = screen::attrOf(ZWINSTATIC(slot::FrameColour).text());
    screen::ZCOLORS(old);
    return a;
  }
};

}  // namespace kv::test
