// What a hot key's screen covers, put back as it was when it ends. F2 and F6 run in the key wait
// of any screen, which then continues unchanged: its picture and message line, its cursor and
// cursor shape, its colour, its key bar and prompts, its field number and the form's flags. The
// key bar's flag is put back without drawing it (ZBKEY would draw the form's default key bar over
// a browse's and reset the form's flags).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/screen_buffer.h"
#include "screen/colour_string.h"
#include "screen/draw.h"
#include "screen/runtime.h"
#include "screen/settings.h"

namespace kv::screen {

class InterruptedScreen {
 public:
  InterruptedScreen()
      : image_(buffer().save(0, 0, platform::kRows - 1, platform::kCols - 1)),
        row_(buffer().cursorRow()),
        col_(buffer().cursorCol()),
        shape_(cursorShape()),
        colour_(currentColour()),
        keyBar_(rt().editor.keyBar),
        fieldNo_(rt().editor.fieldNo),
        furthest_(rt().settings.get(slot::FurthestField)),
        fastForward_(rt().settings.get(slot::FastForward)) {}
  ~InterruptedScreen() {
    auto& settings = rt().settings;
    settings.set(slot::FastForward, fastForward_);
    settings.set(slot::FurthestField, furthest_);
    rt().editor.fieldNo = fieldNo_;
    rt().editor.keyBar = keyBar_;
    setColour(colour_);
    buffer().restore(0, 0, platform::kRows - 1, platform::kCols - 1, image_);
    setCursor(row_, col_);
    setCursorShape(shape_);
    console().show();
  }
  InterruptedScreen(const InterruptedScreen&) = delete;
  InterruptedScreen& operator=(const InterruptedScreen&) = delete;

 private:
  std::string image_;
  int row_, col_;
  platform::CursorShape shape_;
  std::string colour_;
  bool keyBar_;
  std::optional<int> fieldNo_;
  values::Value furthest_, fastForward_;
};

// Sets the help context (the screen name F1 and F2 look up) for the lifetime of the object and
// puts the one before back on every way out; saved() is the one that was interrupted.
class HelpContextScope {
 public:
  explicit HelpContextScope(std::string_view context)
      : saved_(rt().settings.set(slot::HelpContext, values::Value(std::string(context)))) {}
  ~HelpContextScope() { rt().settings.set(slot::HelpContext, saved_); }
  HelpContextScope(const HelpContextScope&) = delete;
  HelpContextScope& operator=(const HelpContextScope&) = delete;
  const std::string& saved() const { return saved_.text(); }

 private:
  values::Value saved_;
};

}  // namespace kv::screen
