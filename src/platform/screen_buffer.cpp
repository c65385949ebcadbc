/*
 * Keeps the screen as one fixed array of cells, and every drawing call is a plain write into it.
 * Callers may pass positions that lie off the screen: single cells are tested, rectangles go
 * through one clipping helper, and text is cut to its row before the copy. Blanking in clear and
 * scroll goes through fill. save and restore walk a rectangle in the same row order, which lets a
 * saved image be put back with the same corners.
 */
#include "platform/screen_buffer.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kv::platform {

namespace {
bool inside(int row, int col) { return row >= 0 && row < kRows && col >= 0 && col < kCols; }

struct Clip {
  int top, left, bottom, right;
  bool empty() const { return top > bottom || left > right; }
};
// Both corners are inclusive. A rectangle wholly off the screen comes back reversed: rows 30 to 40
// become 30 to 24, which empty() reports and over which a row loop runs zero times.
Clip clip(int top, int left, int bottom, int right) {
  return {std::max(top, 0), std::max(left, 0), std::min(bottom, kRows - 1), std::min(right, kCols - 1)};
}
}  // namespace

ScreenBuffer::ScreenBuffer() = default;

Cell ScreenBuffer::at(int row, int col) const { return inside(row, col) ? cells_[row][col] : Cell{}; }

void ScreenBuffer::set(int row, int col, Cell cell) {
  if (inside(row, col)) cells_[row][col] = cell;
}

// Clipped once for the whole text.
void ScreenBuffer::write(int row, int col, std::string_view text, std::uint8_t attr) {
  if (row < 0 || row >= kRows || text.empty()) return;
  // Text that starts left of the screen loses its head: col -3 with ten characters gives first 0
  // and last 7, and reading starts at the fourth character.
  const long first = std::max<long>(col, 0);
  const long last = std::min<long>(static_cast<long>(col) + static_cast<long>(text.size()), kCols);
  // A cell is its character byte then its attribute byte. Sixteen characters at a time are
  // interleaved with the attribute into 32 bytes, the last sixteen overlapping the ones before
  // when the text is not a multiple of sixteen long; shorter texts spread eight characters at a
  // time in a 64-bit word. The viewer and the browse write every row of the screen on each key,
  // so this is most of what a key costs.
  static_assert(sizeof(Cell) == 2 && offsetof(Cell, ch) == 0 && offsetof(Cell, attr) == 1);
  auto* out = reinterpret_cast<unsigned char*>(&cells_[row][first]);
  const auto* in = reinterpret_cast<const unsigned char*>(text.data()) + (first - col);
  const long n = last - first;
  long i = 0;
#if defined(__SSE2__)
  if (n >= 16) {
    const __m128i attrs = _mm_set1_epi8(static_cast<char>(attr));
    // The low half gives the first eight cells and the high half the next eight. Loads and stores
    // are the unaligned kind, since text and column may start at any address.
    const auto sixteen = [&](long at) {
      const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * at), _mm_unpacklo_epi8(chars, attrs));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * at + 16), _mm_unpackhi_epi8(chars, attrs));
    };
    for (; i + 16 <= n; i += 16) sixteen(i);
    // With n = 20 the loop does characters 0 to 15 and this call does 4 to 19, so the copy ends
    // exactly at the clipped end.
    if (i < n) sixteen(n - 16);
    return;
  }
#endif
  // The spreading relies on the lowest byte of a word coming first in memory; on other machines
  // the byte loop below does all the work.
  if constexpr (std::endian::native == std::endian::little) {
    // Copies the attribute into every odd byte: 0x07 becomes 0x0700070007000700.
    const std::uint64_t attrs = std::uint64_t{attr} * 0x0100010001000100ull;
    // Moves four characters to the even bytes: 0x44434241 becomes 0x0000444300004241, then
    // 0x0044004300420041.
    const auto spread = [attrs](std::uint64_t four) {
      four = (four | (four << 16)) & 0x0000FFFF0000FFFFull;
      four = (four | (four << 8)) & 0x00FF00FF00FF00FFull;
      return four | attrs;
    };
    for (; i + 8 <= n; i += 8) {
      std::uint64_t chars;
      std::memcpy(&chars, in + i, 8);
      const std::uint64_t cells[2] = {spread(chars & 0xFFFFFFFFull), spread(chars >> 32)};
      std::memcpy(out + 2 * i, cells, 16);
    }
  }
  for (; i < n; ++i) {
    out[2 * i] = in[i];
    out[2 * i + 1] = attr;
  }
}

void ScreenBuffer::fill(int top, int left, int bottom, int right, std::uint8_t ch, std::uint8_t attr) {
  Clip c = clip(top, left, bottom, right);
  for (int r = c.top; r <= c.bottom; ++r)
    for (int k = c.left; k <= c.right; ++k) cells_[r][k] = Cell{ch, attr};
}

void ScreenBuffer::setAttr(int top, int left, int bottom, int right, std::uint8_t attr) {
  Clip c = clip(top, left, bottom, right);
  for (int r = c.top; r <= c.bottom; ++r)
    for (int k = c.left; k <= c.right; ++k) cells_[r][k].attr = attr;
}

void ScreenBuffer::clear(std::uint8_t attr) { fill(0, 0, kRows - 1, kCols - 1, ' ', attr); }

// Two bytes per cell, so the full screen takes 4000. The image holds neither position nor size;
// the caller must keep the rectangle for restore.
std::string ScreenBuffer::save(int top, int left, int bottom, int right) const {
  Clip c = clip(top, left, bottom, right);
  std::string image;
  if (c.empty()) return image;
  image.reserve(static_cast<std::size_t>((c.bottom - c.top + 1) * (c.right - c.left + 1) * 2));
  for (int r = c.top; r <= c.bottom; ++r)
    for (int k = c.left; k <= c.right; ++k) {
      image.push_back(static_cast<char>(cells_[r][k].ch));
      image.push_back(static_cast<char>(cells_[r][k].attr));
    }
  return image;
}

void ScreenBuffer::restore(int top, int left, int bottom, int right, std::string_view image) {
  Clip c = clip(top, left, bottom, right);
  if (c.empty()) return;
  std::size_t i = 0;
  for (int r = c.top; r <= c.bottom; ++r)
    for (int k = c.left; k <= c.right; ++k) {
      // A short image ends the restore here and leaves the remaining cells as they were; an odd
      // last byte is dropped.
      if (i + 2 > image.size()) return;
      cells_[r][k] = Cell{static_cast<std::uint8_t>(image[i]), static_cast<std::uint8_t>(image[i + 1])};
      i += 2;
    }
}

void ScreenBuffer::scroll(int top, int left, int bottom, int right, int n, std::uint8_t attr) {
  Clip c = clip(top, left, bottom, right);
  if (c.empty() || n == 0) return;
  int height = c.bottom - c.top + 1;
  // Nothing of the old content would remain, so the clipped rectangle is only blanked.
  if (n >= height || -n >= height) {
    fill(c.top, c.left, c.bottom, c.right, ' ', attr);
    return;
  }
  if (n > 0) {
    // Goes downwards so that each row is read before it is overwritten. For rows 5 to 10 and n =
    // 2, rows 7 to 10 move to 5 to 8, then 9 and 10 are blanked.
    for (int r = c.top; r <= c.bottom - n; ++r)
      for (int k = c.left; k <= c.right; ++k) cells_[r][k] = cells_[r + n][k];
    fill(c.bottom - n + 1, c.left, c.bottom, c.right, ' ', attr);
  } else {
    // Goes upwards for the same reason; r + n lies above r here. With n = -2, rows 5 to 8 move to
    // 7 to 10, then 5 and 6 are blanked.
    for (int r = c.bottom; r >= c.top - n; --r)
      for (int k = c.left; k <= c.right; ++k) cells_[r][k] = cells_[r + n][k];
    fill(c.top, c.left, c.top - n - 1, c.right, ' ', attr);
  }
}

// A position off the screen is moved to the nearest edge, not ignored as in set.
void ScreenBuffer::setCursor(int row, int col) {
  cursorRow_ = std::clamp(row, 0, kRows - 1);
  cursorCol_ = std::clamp(col, 0, kCols - 1);
}

std::string ScreenBuffer::rowText(int row) const {
  std::string text;
  for (int k = 0; k < kCols; ++k) text.push_back(static_cast<char>(at(row, k).ch));
  return text;
}

}  // namespace kv::platform
