#include "maint/form_draw.h"

#include <string>

#include "screen/colour_string.h"
#include "screen/draw.h"
#include "screen/runtime.h"
#include "screen/settings.h"

namespace kv::maint {

namespace {

const std::string& settingText(int slotNo) { return screen::rt().settings.text(slotNo); }

}  // namespace

values::DateSettings formDates() { return screen::dateSettings(); }

void separator(int row, int left, int right, char leftEnd, char rightEnd) {
  std::string line(static_cast<std::size_t>(right - left + 1), '\xC4');
  line.front() = leftEnd;
  line.back() = rightEnd;
  screen::sayIn(row, left, line, settingText(screen::slot::FrameColour));
  screen::setColour(settingText(screen::slot::StandardColour));
}

void label(int row, int col, std::string_view text) {
  screen::sayIn(row, col, text, settingText(screen::slot::MessageColour));
  screen::setColour(settingText(screen::slot::StandardColour));
}

void showText(int row, int col, std::string_view text) {
  screen::sayIn(row, col, text, settingText(screen::slot::StandardColour));
}

void showValue(int row, int col, const values::Value& value, std::string_view picture) {
  showText(row, col, values::formatValue(value, picture, formDates()));
}

}  // namespace kv::maint
