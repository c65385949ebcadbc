// The real terminal, on ncursesw.
//
// Output: the 25 x 80 screen buffer is shown in the top-left corner of the terminal, each code
// page 437 byte as its Unicode glyph, each attribute byte as a colour pair. Terminals with 16 or
// more colours get the bright colours directly; 8-colour terminals show a bright foreground as
// bold; terminals without colour show the attributes as normal, bold, underlined and reverse
// text. Only cells that changed since the last update are sent. A terminal smaller than 80 x 25
// shows a one-line request to enlarge it until it is resized.
//
// Character set: that of the user's locale. A UTF-8 locale shows every glyph; a single-byte one
// (Latin-1 ...) shows the glyphs it has and plain look-alikes for lines and shades, and its typed
// bytes are read in that set (KeyDecoder::setSingleByteSet). Any other locale, the plain "C" one
// among them, runs as UTF-8, which nearly every terminal is.
//
// Input: the terminal runs raw, so Ctrl-C, Ctrl-S, Ctrl-Q and Ctrl-Z arrive as keys rather than
// as signals or flow control. The key wait reads the bytes itself (ncurses' keypad translation
// depends on terminal descriptions that rarely list the Ctrl- and Alt-combinations) and the
// KeyDecoder turns them into key codes. SIGWINCH is kept blocked and read from a signal
// descriptor polled together with the keys, so a resize that comes at any moment redraws the
// screen at once; a signal handler racing the wait could lose it until the next key.
//
// Use: construct it once and check ok(); on failure error() says why (standard input or output is
// not a terminal, the terminal type is unknown, or it cannot place the cursor) and the object
// does nothing. open() does both
// and returns nullptr on failure. shutdown() gives the terminal back; it is idempotent and may be
// called from the exit guard's signal handler.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/key_decoder.h"
#include "platform/screen_buffer.h"
#include "platform/terminal.h"

struct screen;  // ncurses' SCREEN

namespace kv::platform {

class NcursesTerminal final : public Terminal {
 public:
  NcursesTerminal();
  ~NcursesTerminal() override;
  NcursesTerminal(const NcursesTerminal&) = delete;
  NcursesTerminal& operator=(const NcursesTerminal&) = delete;

  // The terminal on standard input and output, or nullptr with the reason in *error.
  static std::unique_ptr<NcursesTerminal> open(std::string* error = nullptr);

  bool ok() const { return screen_ != nullptr; }
  const std::string& error() const { return error_; }

  void present(const ScreenBuffer& buf) override;
  bool waitForKey(int timeoutMs) override;
  std::optional<int> takeKey() override;
  bool hasColour() const override { return mode_ != Mode::Mono; }
  void bell() override;
  void shutdown() override;

 private:
  enum class Mode { Colour16, Colour8, Mono };
  using SteadyClock = std::chrono::steady_clock;

  void setUpColours();
  void draw();
  void drawTooSmall(int rows, int cols);
  void putCell(int row, int col, Cell cell);
  void placeCursor();
  void sendCursorShape();
  void onResize();

  struct screen* screen_ = nullptr;
  std::string error_;
  Mode mode_ = Mode::Mono;
  bool smallPairs_ = false;         // 8 colours and only 64 pairs: pair 0 stands for white on black
  const char* setShape_ = nullptr;  // the terminal's cursor-shape sequence, when it has one
  const char* resetShape_ = nullptr;
  volatile bool ended_ = false;
  int resizeFd_ = -1;  // delivers SIGWINCH

  ScreenBuffer last_;  // the buffer last presented
  bool haveLast_ = false;
  Cell shown_[kRows][kCols];  // what the terminal shows now
  bool shownValid_ = false;
  bool tooSmall_ = false;
  int cursorMode_ = -1;  // the curs_set value in effect
  int shapeSent_ = -1;   // the cursor-shape parameter in effect

  KeyDecoder decoder_;
  SteadyClock::time_point lastByte_{};
  // What the terminal is sent for each code page 437 byte: its glyph, or in a single-byte
  // character set that lacks the glyph a stand-in.
  wchar_t glyphs_[256] = {};
};

}  // namespace kv::platform
