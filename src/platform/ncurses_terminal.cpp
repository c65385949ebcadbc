#include "platform/ncurses_terminal.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

#include <algorithm>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/cp437.h"
#include "platform/exit_guard.h"

namespace kv::platform {

namespace {

// The screen's colour numbers (blue 1, green 2, cyan 3, red 4 ...) as ncurses colours.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

short cursesColour(int c) { return static_cast<short>(kCursesColour[c & 7] + ((c & 8) ? 8 : 0)); }

// A capability string the terminal really has (tigetstr answers -1 or 0 otherwise).
const char* capability(const char* name) {
  const char* s = tigetstr(const_cast<char*>(name));
  return s == nullptr || s == reinterpret_cast<const char*>(-1) ? nullptr : s;
}

}  // namespace

NcursesTerminal::NcursesTerminal() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    error_ = "standard input and output must be a terminal";
    return;
  }
  // Only the character type: the rest of the program formats numbers and dates itself and must
  // not start writing decimal commas because of the user's locale.
  std::setlocale(LC_CTYPE, "");
  for (int b = 0; b < 256; ++b) glyphs_[b] = static_cast<wchar_t>(cp437Glyph(static_cast<std::uint8_t>(b)));
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) {
    if (const auto set = localeSingleByteSet()) {
      // A terminal of a single-byte character set (Latin-1 ...): the keys it sends are read in
      // that set, and the screen shows what the set has; a line or shade it lacks shows as its
      // plain look-alike, anything else it lacks as "?".
      decoder_.setSingleByteSet(*set);
      for (int b = 128; b < 256; ++b) {
        char bytes[MB_LEN_MAX];
        std::mbstate_t state{};
        if (std::wcrtomb(bytes, glyphs_[b], &state) != static_cast<std::size_t>(-1)) continue;
        const char plain = cp437PlainLookalike(static_cast<std::uint8_t>(b));
        glyphs_[b] = static_cast<wchar_t>(plain ? plain : '?');
      }
    } else {
      // The glyphs need a UTF-8 terminal, which nearly every terminal is even when the locale
      // says otherwise (the plain "C" one above all).
      std::setlocale(LC_CTYPE, "C.UTF-8");
    }
  }
  screen_ = newterm(nullptr, stdout, stdin);
  if (screen_ == nullptr) {
    const char* term = std::getenv("TERM");
    error_ = term && *term ? std::string("the terminal type \"") + term + "\" is unknown"
                           : std::string("the terminal type is not set (TERM)");
    return;
  }
  set_term(screen_);
  // A terminal that cannot put the cursor on a given cell (a "dumb" one, a printing one) would
  // show the program as a blank screen: it is refused like an unknown one.
  if (!capability("cup") && !(capability("hpa") && capability("vpa"))) {
    const char* term = std::getenv("TERM");
    error_ = std::string("the terminal type \"") + (term ? term : "") + "\" cannot place the cursor";
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
    return;
  }
  // Resizes are read as an event beside the keys: the signal stays blocked and arrives through
  // a descriptor the key wait polls, so that none is lost between two waits.
  sigset_t winch;
  sigemptyset(&winch);
  sigaddset(&winch, SIGWINCH);
  sigprocmask(SIG_BLOCK, &winch, nullptr);
  resizeFd_ = signalfd(-1, &winch, SFD_NONBLOCK | SFD_CLOEXEC);
  typeahead(-1);  // finish every update even while keys are waiting
  raw();          // Ctrl-C, Ctrl-Z, Ctrl-S and Ctrl-Q are keys
  noecho();
  nonl();
  keypad(stdscr, FALSE);
  meta(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  setUpColours();
  setShape_ = capability("Ss");
  resetShape_ = capability("Se");
}

NcursesTerminal::~NcursesTerminal() {
  shutdown();
  if (screen_ != nullptr) delscreen(screen_);
}

std::unique_ptr<NcursesTerminal> NcursesTerminal::open(std::string* error) {
  auto t = std::make_unique<NcursesTerminal>();
  if (t->ok()) return t;
  if (error) *error = t->error();
  return nullptr;
}

void NcursesTerminal::setUpColours() {
  if (!has_colors() || start_color() == ERR) {
    mode_ = Mode::Mono;
    return;
  }
  if (COLORS >= 16 && COLOR_PAIRS > 128) {
    mode_ = Mode::Colour16;
    for (int bg = 0; bg < 8; ++bg)
      for (int fg = 0; fg < 16; ++fg)
        init_pair(static_cast<short>(1 + fg + 16 * bg), cursesColour(fg), cursesColour(bg));
    return;
  }
  if (COLORS >= 8 && COLOR_PAIRS >= 64) {
    mode_ = Mode::Colour8;
    smallPairs_ = COLOR_PAIRS < 65;
    for (int bg = 0; bg < 8; ++bg)
      for (int fg = 0; fg < 8; ++fg) {
        int idx = fg + 8 * bg;
        // With 64 pairs pair 0 (fixed white on black) takes index 7 and index 0 moves to pair 7.
        int pair = smallPairs_ ? (idx == 7 ? 0 : idx == 0 ? 7 : idx) : idx + 1;
        if (pair != 0) init_pair(static_cast<short>(pair), cursesColour(fg), cursesColour(bg));
      }
    return;
  }
  mode_ = Mode::Mono;
}

void NcursesTerminal::putCell(int row, int col, Cell cell) {
  const int a = cell.attr;
  const int fg = a & 15, bg = (a >> 4) & 7;
  attr_t attrs = (a & 0x80) ? A_BLINK : A_NORMAL;
  short pair = 0;
  switch (mode_) {
    case Mode::Colour16: pair = static_cast<short>(1 + fg + 16 * bg); break;
    case Mode::Colour8: {
      int idx = (fg & 7) + 8 * bg;
      pair = static_cast<short>(smallPairs_ ? (idx == 7 ? 0 : idx == 0 ? 7 : idx) : idx + 1);
      if (fg & 8) attrs |= A_BOLD;
      break;
    }
    case Mode::Mono:
      // A light background is reverse video; bright is bold; blue on black, the monochrome
      // adapter's underline attribute, is underlined.
      if (bg > (fg & 7)) attrs |= A_REVERSE;
      else if ((fg & 7) == 1 && bg == 0) attrs |= A_UNDERLINE;
      if (fg & 8) attrs |= A_BOLD;
      break;
  }
  wchar_t text[2] = {glyphs_[cell.ch], L'\0'};
  cchar_t cc;
  setcchar(&cc, text, attrs, pair, nullptr);
  mvwadd_wch(stdscr, row, col, &cc);
}

void NcursesTerminal::present(const ScreenBuffer& buf) {
  if (!ok() || ended_) return;
  last_ = buf;
  haveLast_ = true;
  draw();
}

void NcursesTerminal::draw() {
  int rows = 0, cols = 0;
  getmaxyx(stdscr, rows, cols);
  if (rows < kRows || cols < kCols) {
    drawTooSmall(rows, cols);
    return;
  }
  if (tooSmall_) {
    werase(stdscr);
    tooSmall_ = false;
    shownValid_ = false;
  }
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      Cell cell = last_.at(r, c);
      if (shownValid_ && shown_[r][c] == cell) continue;
      putCell(r, c, cell);
      shown_[r][c] = cell;
    }
  shownValid_ = true;
  placeCursor();
  wnoutrefresh(stdscr);
  doupdate();
  sendCursorShape();
}

void NcursesTerminal::sendCursorShape() {
  // The shape sequence goes out through standard output's own buffer, after the screen update
  // that ncurses has already written.
  CursorShape shape = last_.cursorShape();
  if (shape == CursorShape::Hidden || setShape_ == nullptr) return;
  int param = shape == CursorShape::Block ? 2 : 4;  // steady block, steady underline
  if (param == shapeSent_) return;
  putp(tiparm(setShape_, param));
  std::fflush(stdout);
  shapeSent_ = param;
}

void NcursesTerminal::drawTooSmall(int rows, int cols) {
  std::string msg = "Kovasto needs a terminal of at least " + std::to_string(kCols) + " x " + std::to_string(kRows) +
                    "; this one is " + std::to_string(cols) + " x " + std::to_string(rows) + ". Please enlarge it.";
  werase(stdscr);
  wattrset(stdscr, A_NORMAL);
  // Broken into lines at blanks, so that a narrow terminal still shows whole words.
  int row = 0;
  std::size_t pos = 0;
  const std::size_t width = static_cast<std::size_t>(std::max(cols, 1));
  while (pos < msg.size() && row < rows) {
    std::size_t len = std::min(width, msg.size() - pos);
    if (pos + len < msg.size()) {
      std::size_t blank = msg.rfind(' ', pos + len);
      if (blank != std::string::npos && blank > pos) len = blank - pos;
    }
    mvwaddnstr(stdscr, row++, 0, msg.c_str() + pos, static_cast<int>(len));
    pos += len;
    while (pos < msg.size() && msg[pos] == ' ') ++pos;
  }
  tooSmall_ = true;
  shownValid_ = false;
  if (cursorMode_ != 0 && curs_set(0) != ERR) cursorMode_ = 0;
  wnoutrefresh(stdscr);
  doupdate();
}

void NcursesTerminal::placeCursor() {
  int row = last_.cursorRow(), col = last_.cursorCol();
  bool inside = row >= 0 && row < kRows && col >= 0 && col < kCols;
  CursorShape shape = inside ? last_.cursorShape() : CursorShape::Hidden;
  int mode = shape == CursorShape::Hidden ? 0 : shape == CursorShape::Block ? 2 : 1;
  if (inside) wmove(stdscr, row, col);
  if (mode != cursorMode_) {
    // A terminal that cannot hide the cursor or show a second shape answers ERR; the next
    // update tries again, which costs nothing.
    if (curs_set(mode) != ERR) cursorMode_ = mode;
  }
}

void NcursesTerminal::onResize() {
  winsize ws{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) resizeterm(ws.ws_row, ws.ws_col);
  shownValid_ = false;
  werase(stdscr);
  clearok(stdscr, TRUE);
  cursorMode_ = -1;
  if (haveLast_) {
    draw();
  } else {
    int rows = 0, cols = 0;
    getmaxyx(stdscr, rows, cols);
    if (rows < kRows || cols < kCols) drawTooSmall(rows, cols);
  }
}

bool NcursesTerminal::waitForKey(int timeoutMs) {
  if (!ok() || ended_) return false;
  const auto start = SteadyClock::now();
  auto msSince = [](SteadyClock::time_point t) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - t).count());
  };
  for (;;) {
    if (decoder_.hasKey()) return true;
    long left = timeoutMs < 0 ? -1 : std::max(0L, timeoutMs - msSince(start));
    long wait = left;
    if (decoder_.pending()) {
      long pause = std::max(0L, KeyDecoder::kPauseMs - msSince(lastByte_));
      wait = left < 0 ? pause : std::min(left, pause);
    }
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {resizeFd_, POLLIN, 0}};
    int n = ::poll(fds, resizeFd_ >= 0 ? 2 : 1, static_cast<int>(wait));
    if (n < 0 && errno != EINTR) return decoder_.hasKey();
    if (n > 0 && (fds[1].revents & POLLIN)) {
      signalfd_siginfo info;
      while (::read(resizeFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
      }
      onResize();
    }
    if (n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      unsigned char buf[256];
      ssize_t got = ::read(STDIN_FILENO, buf, sizeof buf);
      if (got > 0) {
        for (ssize_t i = 0; i < got; ++i) decoder_.feed(buf[i]);
        lastByte_ = SteadyClock::now();
        continue;
      }
      if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        // The terminal went away without the hang-up signal ending us: end as the signal
        // would, through the exit guard; where the signal is ignored, end all the same rather
        // than wait on a terminal that will never send another key.
        ::raise(SIGHUP);
        fatalExit("the terminal has gone away");
      }
    }
    if (decoder_.pending() && msSince(lastByte_) >= KeyDecoder::kPauseMs) {
      decoder_.flush();
      continue;
    }
    if (timeoutMs >= 0 && msSince(start) >= timeoutMs) return decoder_.hasKey();
  }
}

std::optional<int> NcursesTerminal::takeKey() {
  if (!decoder_.hasKey()) waitForKey(0);
  return decoder_.next();
}

void NcursesTerminal::bell() {
  if (ok() && !ended_) beep();
}

void NcursesTerminal::shutdown() {
  if (!ok() || ended_) return;
  ended_ = true;
  if (shapeSent_ >= 0 && resetShape_ != nullptr) {
    putp(resetShape_);
    std::fflush(stdout);
  }
  curs_set(1);
  endwin();
  if (resizeFd_ >= 0) {
    ::close(resizeFd_);
    resizeFd_ = -1;
    sigset_t winch;
    sigemptyset(&winch);
    sigaddset(&winch, SIGWINCH);
    sigprocmask(SIG_UNBLOCK, &winch, nullptr);
  }
}

}  // namespace kv::platform
