/*
 * Paints the main screen in layers, each over the one before: a shaded background, the title box
 * and separator line, then the centred texts. The colours come from the runtime settings at each
 * call, so a changed setting shows at the next drawing. The row shift and the presence of an owner
 * are settled first and fix the box's height and the rows of its texts.
 */
#include "shell/main_screen.h"

#include "platform/screen_buffer.h"
#include "screen/colour_string.h"
#include "screen/draw.h"
#include "screen/runtime.h"
#include "screen/settings.h"
#include "screen/window.h"

namespace kv::shell {

using screen::rt;
namespace slot = screen::slot;

namespace {
// Column at which a text centred on the title box starts: 39 minus half its length.
int centreColumn(std::string_view text) { return 39 - static_cast<int>(text.size()) / 2; }
}  // namespace

std::string ownershipNotice(std::string_view year, std::string_view owner) {
  return "Copyright (c) " + std::string(year) + " " + std::string(owner);
}

void ZSCREEN(std::string_view title, std::string_view year, std::string_view owner, bool titleBoxDown) {
  const int r = titleBoxDown ? 1 : 0;
  const bool withOwner = !owner.empty();
  auto& settings = rt().settings;
  auto& buf = screen::buffer();
  platform::DisplayBatch batch(screen::console());

  // The background in one step: shading on rows 0-21, blanks on rows 22-24.
  std::string image;
  image.reserve(2 * platform::kRows * platform::kCols);
  const char frame = static_cast<char>(settings.number(slot::FrameAttr));
  const char normal = static_cast<char>(settings.number(slot::NormalAttr));
  for (int row = 0; row < platform::kRows; ++row)
    for (int col = 0; col < platform::kCols; ++col) {
      // Each cell takes two bytes in the image, the character and then its attribute.
      image += row <= 21 ? '\xB1' : ' ';
      image += row <= 21 ? frame : normal;
    }
  buf.restore(0, 0, platform::kRows - 1, platform::kCols - 1, image);

  const std::uint8_t status = screen::attrOf(settings.text(slot::StatusColour));
  // With the box moved down and an owner given it spans rows 1 to 4, with texts on rows 2 and 3;
  // without an owner it ends at row 3.
  const int boxBottom = r + (withOwner ? 3 : 2);
  screen::drawBox(r, 0, boxBottom, 79, screen::ZWINBORDER(1), status, true);
  const int lineRow = screen::ZMSGLINE() == 22 ? 21 : 22;
  buf.fill(lineRow, 0, lineRow, 79, 0xC4, status);

  const std::string& reverse = settings.text(slot::ReverseColour);
  const std::uint8_t inside = screen::attrOf(reverse);
  buf.fill(r + 1, 1, boxBottom - 1, 78, ' ', inside);
  const std::string shown = screen::trim(title);
  // A 20-character title starts at column 39 - 10 = 29.
  screen::sayIn(r + 1, centreColumn(shown), shown, reverse);
  if (withOwner) {
    const std::string notice = ownershipNotice(year, owner);
    screen::sayIn(r + 2, centreColumn(notice), notice, reverse);
  }
  screen::setColour(settings.text(slot::StandardColour));
}

}  // namespace kv::shell
