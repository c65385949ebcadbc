// Drawing windows: border characters, boxes, the opening animation, the shadow, and the two
// rewrites of saved screen images (attributes, frame characters).
#include <algorithm>
#include <array>

#include "screen/colour_string.h"
#include "screen/draw.h"
#include "screen/runtime.h"
#include "screen/settings.h"
#include "screen/window.h"

namespace kv::screen {

namespace {

constexpr std::uint8_t kShadowAttr = 8;

// Double-line and mixed box-drawing characters and their single-line counterparts.
constexpr std::array<std::uint8_t, 256> frameConversion() {
  // Starts as the identity, so a byte that is not in the pair list comes through unchanged; 0xC9,
  // for example, becomes 0xDA while 'A' stays 'A'.
  std::array<std::uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<std::uint8_t>(i);
  constexpr std::uint8_t pairs[][2] = {
      {0xB5, 0xB4}, {0xB6, 0xB4}, {0xB7, 0xBF}, {0xB8, 0xBF}, {0xB9, 0xB4}, {0xBA, 0xB3}, {0xBB, 0xBF}, {0xBC, 0xD9},
      {0xBD, 0xD9}, {0xBE, 0xD9}, {0xC6, 0xC3}, {0xC7, 0xC3}, {0xC8, 0xC0}, {0xC9, 0xDA}, {0xCA, 0xC1}, {0xCB, 0xC2},
      {0xCC, 0xC3}, {0xCD, 0xC4}, {0xCE, 0xC5}, {0xCF, 0xC1}, {0xD0, 0xC1}, {0xD1, 0xC2}, {0xD2, 0xC2}, {0xD3, 0xC0},
      {0xD4, 0xC0}, {0xD5, 0xDA}, {0xD6, 0xDA}, {0xD7, 0xC5}, {0xD8, 0xC5}};
  for (const auto& p : pairs) t[p[0]] = p[1];
  return t;
}
constexpr auto kFrameConversion = frameConversion();

// Changes attributes only, so the covered text still shows through the shadow. For a window at
// 5,10 to 10,40 the side strip is columns 41-42 of rows 6-10 and the bottom strip is row 11,
// columns 11-42. With right at 78 the side strip is one column wide, and at 79 there is none.
// ZNEWWINDOW saves these same extra cells, so the two must change together.
void paintShadow(int top, int left, int bottom, int right) {
  platform::ScreenBuffer& buf = buffer();
  if (right < 79) buf.setAttr(top + 1, right + 1, bottom, std::min(right + 2, 79), kShadowAttr);
  buf.setAttr(bottom + 1, left + 1, bottom + 1, std::min(right + 2, 79), kShadowAttr);
}

// Nine boxes growing from the window's centre to 90 % of its size, each shown as one update.
void explode(int top, int left, int bottom, int right, const std::string& border, std::uint8_t attr) {
  // Each step moves every edge by 5 % of the size, so nine steps cover 45 % on each side of the
  // centre. For rows 5-15 dv is 0.5, and the last box runs from 5.5 to 14.5, drawn as rows 5-14.
  const double dv = (bottom - top) * 0.05, dh = (right - left) * 0.05;
  double t = (top + bottom) / 2.0, b = t;
  double l = (left + right) / 2.0, r = l;
  for (int step = 0; step < 9; ++step) {
    t -= dv;
    b += dv;
    l -= dh;
    r += dh;
    // A narrow window can have both edges truncate to the same column; the box is then widened to
    // two. Columns 10-13 start at 11.35 and 11.65, so r becomes 12, and later steps grow from
    // there.
    if (static_cast<int>(l) == static_cast<int>(r)) r = static_cast<int>(r + 1);
    {
      // The batch's scope closes before the sleep, so the box is on the screen during the delay.
      platform::DisplayBatch batch(console());
      drawBox(static_cast<int>(t), static_cast<int>(l), static_cast<int>(b), static_cast<int>(r), border, attr, true);
    }
    rt().os.clock->sleepMs(kAnimationFrameMs);
  }
}

}  // namespace

std::string ZWINBORDER(int style) {
  switch (style) {
    case 0: return std::string(8, ' ');
    case 2: return "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA";
    case 3: return "\xD5\xCD\xB8\xB3\xBE\xCD\xD4\xB3";
    case 4: return "\xD6\xC4\xB7\xBA\xBD\xC4\xD3\xBA";
    case 5: return std::string(8, '\xDB');
    case 6: return "\xDC\xDC\xDC\xDE\xDF\xDF\xDF\xDD";
    case 7: return "+-+|+-+|";
    case 8: return "........";
    default: return "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3";
  }
}

// Without fill the interior is left alone, which the closing animation and the resize rely on.
void drawBox(int top, int left, int bottom, int right, std::string_view border, std::uint8_t attr, bool fill) {
  if (border.size() < 8) return;
  platform::ScreenBuffer& buf = buffer();
  auto ch = [&](int i) { return static_cast<std::uint8_t>(border[static_cast<std::size_t>(i)]); };
  if (fill && bottom - top >= 2 && right - left >= 2) buf.fill(top + 1, left + 1, bottom - 1, right - 1, ' ', attr);
  buf.fill(top + 1, left, bottom - 1, left, ch(7), attr);
  buf.fill(top + 1, right, bottom - 1, right, ch(3), attr);
  buf.fill(top, left + 1, top, right - 1, ch(1), attr);
  buf.set(top, left, {ch(0), attr});
  buf.set(top, right, {ch(2), attr});
  buf.fill(bottom, left + 1, bottom, right - 1, ch(5), attr);
  buf.set(bottom, left, {ch(6), attr});
  buf.set(bottom, right, {ch(4), attr});
}

void ZWINDOW(int style, int top, int left, int bottom, int right) {
  const Settings& s = rt().settings;
  const std::string border = ZWINBORDER(style);
  const std::uint8_t attr = attrOf(s.text(slot::FrameColour));
  if (s.flag(slot::Exploding)) explode(top, left, bottom, right, border, attr);
  // Still needed after the animation, which stops short of the full size.
  drawBox(top, left, bottom, right, border, attr, true);
  if (s.flag(slot::Shadows)) paintShadow(top, left, bottom, right);
  setColour(s.text(slot::StandardColour));
}

void ZCOLATTRIB(int attr, int top, int left, int bottom, int right) {
  if (!rt().settings.flag(slot::ColourDisplay)) return;
  buffer().setAttr(top, left, bottom, right, static_cast<std::uint8_t>(attr));
}

void ZPREWINC(std::string& image, int attr, std::size_t length) {
  length = std::min(length, image.size());
  // Cells are character then attribute, so attributes sit at the odd offsets.
  for (std::size_t i = 1; i < length; i += 2) image[i] = static_cast<char>(attr);
}

// Touches the even offsets only, leaving attributes as they are. The index goes through unsigned
// char because 0xC9 would be -55 in a signed char.
void ZPREWINM(std::string& image, std::size_t length) {
  length = std::min(length, image.size());
  for (std::size_t i = 0; i < length; i += 2)
    image[i] = static_cast<char>(kFrameConversion[static_cast<unsigned char>(image[i])]);
}

}  // namespace kv::screen
