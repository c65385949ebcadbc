/*
 * Forks a child onto a new pseudo-terminal and plays the terminal for it: bytes read from the
 * master side go into a libvterm emulator, whose screen the tests then query. Both constructors
 * differ only in what the child runs; start() does the rest. Output moves only when pump() runs,
 * so the queries on text, style and cursor show the state as of the last call that waited, sent
 * after an Esc or checked on the process. End of output and end of the process are tracked apart,
 * in eof_ and status_, since either can be seen first.
 */
#include "e2e/vterm_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "platform/cp437.h"
#include "platform/keys.h"
#include "support/temp_folder.h"

namespace kv::test {

namespace {

// Steady clock, so deadlines and the Esc pause do not shift when the system time is set.
long long nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A user waits this long after a lone Esc before the next key, well past the program's own
// pause that tells a lone Esc from the start of a key sequence.
constexpr int kEscPauseMs = 150;

// The emulator's colour index (ANSI order: red 1, blue 4) as the screen's colour number.
int screenColour(const VTermColor& c, bool isFg) {
  // Two negative results keep apart the terminal's default colour (-1) and a colour outside the 16
  // basic ones, RGB or a higher palette index (-2).
  if (isFg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  if (!VTERM_COLOR_IS_INDEXED(&c) || c.indexed.idx > 15) return -2;
  // Red and blue swap bits between the two orders, and the bright bit (8) is carried over. Bright
  // yellow is ANSI 11: 11 & 7 = 3 gives 6, plus 8 gives 14.
  constexpr int kFromAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  int idx = c.indexed.idx;
  return kFromAnsi[idx & 7] + (idx & 8);
}

// Loops because the master is non-blocking and may take only part of the bytes; a full buffer is
// waited out with poll() in steps of 100 ms.
void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, 100);
    } else {
      return;  // the program is gone
    }
  }
}

void onOutput(const char* s, std::size_t len, void* user) {
  // Answers of the emulator (cursor reports and the like) go back to the program.
  writeAll(*static_cast<int*>(user), std::string_view(s, len));
}

}  // namespace

VtermSession::VtermSession(SessionOptions options) : options_(std::move(options)) {
  start([this] {
    // argv holds pointers into these strings, so words must be complete before the first pointer
    // is taken: a later insert could move them.
    std::vector<std::string> words{"kovasto"};
    words.insert(words.end(), options_.args.begin(), options_.args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    ::execv(KOVASTO_BINARY, argv.data());
    std::perror("exec " KOVASTO_BINARY);
  });
}

VtermSession::VtermSession(std::function<int()> child, SessionOptions options) : options_(std::move(options)) {
  start([&child] {
    int rc = child();
    // _exit() skips stdio's flush as well as the exit handlers copied from the test process, so
    // buffered output has to be flushed by hand.
    std::fflush(nullptr);
    ::_exit(rc);
  });
}

VtermSession::~VtermSession() {
  // A status_ of 0 or more means the child was already reaped and its pid may belong to another
  // process, so it must not be signalled.
  if (pid_ > 0 && status_ < 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) ::close(master_);
  if (vt_) vterm_free(vt_);
  // Only a folder made by start() is removed; one given in the options stays. The error_code
  // overload keeps a failed removal from throwing out of the destructor.
  if (ownFolder_) {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
}

void VtermSession::start(const std::function<void()>& inChild) {
  folder_ = options_.folder;
  if (folder_.empty()) {
    folder_ = test::makeTempFolder("kovasto-e2e");
    ownFolder_ = true;
  }
  // Written before the fork, so the program finds its files from its first instruction on.
  for (const auto& [name, content] : options_.files) {
    std::FILE* f = std::fopen((folder_ / name).c_str(), "wb");
    if (!f || std::fwrite(content.data(), 1, content.size(), f) != content.size())
      throw std::runtime_error("cannot write " + name);
    std::fclose(f);
  }
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(options_.rows);
  ws.ws_col = static_cast<unsigned short>(options_.cols);
  // The parent closes its copy of the slave after the fork. While it held one, read() on the
  // master would not report the end when the child goes.
  int slave = -1;
  // A new pseudo-terminal starts in the kernel's cooked mode, the state a shell leaves it in.
  if (::openpty(&master_, &slave, nullptr, nullptr, &ws) != 0)
    throw std::system_error(errno, std::generic_category(), "openpty");
  ::tcgetattr(master_, &initial_);
  // Text still in stdio buffers would be copied by fork() and could come out twice, once from each
  // process.
  std::fflush(nullptr);
  pid_ = ::fork();
  if (pid_ < 0) throw std::system_error(errno, std::generic_category(), "fork");
  if (pid_ == 0) {
    ::close(master_);
    // login_tty() starts a new session with the slave as controlling terminal and as stdin, stdout
    // and stderr. Status 126 marks a failed set-up, 127 an inChild() that came back, as it does
    // when exec fails.
    if (::login_tty(slave) != 0) ::_exit(126);
    if (::chdir(folder_.c_str()) != 0) ::_exit(126);
    ::clearenv();
    ::setenv("PATH", "/usr/local/bin:/usr/bin:/bin", 1);
    ::setenv("HOME", folder_.c_str(), 1);
    ::setenv("TERM", options_.term.c_str(), 1);
    ::setenv("LANG", "C.UTF-8", 1);
    for (auto& [k, v] : options_.env) ::setenv(k.c_str(), v.c_str(), 1);
    inChild();
    ::_exit(127);
  }
  ::close(slave);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);

  vt_ = vterm_new(options_.rows, options_.cols);
  vterm_set_utf8(vt_, 1);
  // libvterm keeps this pointer to master_ and not the descriptor's value, so after hangUp() its
  // answers go to -1 and are dropped.
  vterm_output_set_callback(vt_, onOutput, &master_);
  screen_ = vterm_obtain_screen(vt_);
  // libvterm stores the address of the table, not a copy, so it must outlive the session; being
  // static, one table serves all sessions, and `this` tells them apart.
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks cb{};
    cb.movecursor = &VtermSession::onMoveCursor;
    cb.settermprop = &VtermSession::onTermProp;
    cb.bell = &VtermSession::onBell;
    return cb;
  }();
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  // Comes after the callbacks are set, because the reset reports the initial cursor properties
  // through them.
  vterm_screen_reset(screen_, 1);
}

int VtermSession::onMoveCursor(VTermPos pos, VTermPos, int visible, void* user) {
  auto* s = static_cast<VtermSession*>(user);
  s->cursor_.row = pos.row;
  s->cursor_.col = pos.col;
  s->cursor_.visible = visible != 0;
  return 1;
}

int VtermSession::onTermProp(VTermProp prop, VTermValue* val, void* user) {
  auto* s = static_cast<VtermSession*>(user);
  switch (prop) {
    case VTERM_PROP_CURSORVISIBLE: s->cursor_.visible = val->boolean != 0; break;
    case VTERM_PROP_CURSORSHAPE: s->cursor_.shape = val->number; break;
    case VTERM_PROP_ALTSCREEN:
      s->altScreen_ = val->boolean != 0;
      // Latched: altScreen_ follows the current state, while this stays true after the program has
      // left the alternate screen.
      if (s->altScreen_) s->everAltScreen_ = true;
      break;
    default: break;
  }
  return 1;
}

int VtermSession::onBell(void* user) {
  ++static_cast<VtermSession*>(user)->bells_;
  return 1;
}

void VtermSession::feed(const char* bytes, std::size_t n) {
  // The raw bytes are kept besides the emulated screen; settle() detects activity by the growth of
  // output_.
  output_.append(bytes, n);
  vterm_input_write(vt_, bytes, n);
  vterm_screen_flush_damage(screen_);
}

// True means only that the output is still open, whether or not anything arrived. Once data is
// there, it reads until EAGAIN, so one call takes in all that is ready; this relies on the master
// being non-blocking.
bool VtermSession::pump(int timeoutMs) {
  if (eof_) return false;
  pollfd p{master_, POLLIN, 0};
  if (::poll(&p, 1, timeoutMs) <= 0) return true;
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(master_, buf, sizeof buf);
    if (n > 0) {
      feed(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return true;
    eof_ = true;  // EIO: every holder of the other side has closed it
    return false;
  }
}

void VtermSession::pauseAfterEsc() {
  // Pumps instead of sleeping, so output is still taken in. pump() may return early when data
  // comes, hence the loop: with an Esc at 1000 and the next key at 1040, it runs until 1150.
  for (long long left; (left = lastEscMs_ + kEscPauseMs - nowMs()) > 0;) pump(static_cast<int>(left));
}

void VtermSession::sendBytes(std::string_view bytes) {
  if (bytes.empty()) return;
  pauseAfterEsc();
  writeAll(master_, bytes);
  // Only a trailing Esc starts the pause. An arrow key such as "\x1b[A" ends in 'A' and needs
  // none.
  if (bytes.back() == '\x1b') lastEscMs_ = nowMs();
}

void VtermSession::sendKeys(std::string_view text) { sendBytes(text); }

void VtermSession::sendKey(int k) { sendBytes(keyBytes(k)); }

std::string VtermSession::keyBytes(int k) {
  switch (k) {
    case key::Home: return "\x1b[H";
    case key::CtrlRight: return "\x1b[1;5C";
    case key::PgDn: return "\x1b[6~";
    case key::Right: return "\x1b[C";
    case key::Up: return "\x1b[A";
    case key::End: return "\x1b[F";
    case key::Del: return "\x1b[3~";
    case key::Backspace: return "\x7f";
    case key::Tab: return "\t";
    case key::Enter: return "\r";
    case key::PgUp: return "\x1b[5~";
    case key::Left: return "\x1b[D";
    case key::Ins: return "\x1b[2~";
    case key::CtrlEnd: return "\x1b[1;5F";
    case key::Down: return "\x1b[B";
    case key::CtrlLeft: return "\x1b[1;5D";
    case key::Esc: return "\x1b";
    case key::F1: return "\x1bOP";
    case key::CtrlHome: return "\x1b[1;5H";
    case key::CtrlPgDn: return "\x1b[6;5~";
    case key::CtrlPgUp: return "\x1b[5;5~";
    case key::CtrlUp: return "\x1b[1;5A";
    case key::CtrlDown: return "\x1b[1;5B";
    case key::ShiftTab: return "\x1b[Z";
    case key::F2: return "\x1bOQ";
    case key::F3: return "\x1bOR";
    case key::F4: return "\x1bOS";
    case key::F5: return "\x1b[15~";
    case key::F6: return "\x1b[17~";
    case key::F7: return "\x1b[18~";
    case key::F8: return "\x1b[19~";
    case key::F9: return "\x1b[20~";
    case key::F10: return "\x1b[21~";
    case key::F11: return "\x1b[23~";
    case key::F12: return "\x1b[24~";
    default: break;
  }
  // Reached only by codes the switch did not take, so Tab, Enter and Esc are already settled
  // above.
  if (k > 0 && k < 32) return std::string(1, static_cast<char>(k));  // the other Ctrl-letters
  if (k >= 32 && k < 256) {
    std::string s;
    platform::appendUtf8(s, platform::cp437Glyph(static_cast<std::uint8_t>(k)));
    return s;
  }
  for (char c = 'a'; c <= 'z'; ++c)
    if (key::alt(c) == k) return std::string("\x1b") + c;
  for (char c = '0'; c <= '9'; ++c)
    if (key::alt(c) == k) return std::string("\x1b") + c;
  return "";
}

bool VtermSession::waitUntil(const std::function<bool()>& pred, int timeoutMs) {
  const long long deadline = nowMs() + timeoutMs;
  for (;;) {
    // Tested before the clock and the end of output, so the condition is checked at least once
    // even with a timeout of 0, and once more after the last bytes were read.
    if (pred()) return true;
    long long left = deadline - nowMs();
    if (left <= 0 || eof_) return false;
    pump(static_cast<int>(std::min<long long>(left, 50)));
  }
}

bool VtermSession::waitForText(std::string_view text, int timeoutMs) {
  return waitUntil([&] { return screenText().find(text) != std::string::npos; }, timeoutMs);
}

bool VtermSession::waitForTextAt(int row, int col, std::string_view text, int timeoutMs) {
  return waitUntil(
      [&] {
        // Columns are cells, not bytes: one cell per character of text.
        return textAt(row, col, static_cast<int>(platform::utf8ToCp437(text, '?').size())) == text;
      },
      timeoutMs);
}

void VtermSession::settle(int quietMs, int timeoutMs) {
  const long long deadline = nowMs() + timeoutMs;
  std::size_t seen = output_.size();
  // Quiet counts from the call, so even a silent program is watched for quietMs before this
  // returns.
  long long quietSince = nowMs();
  while (!eof_ && nowMs() < deadline) {
    pump(20);
    if (output_.size() != seen) {
      seen = output_.size();
      quietSince = nowMs();
    } else if (nowMs() - quietSince >= quietMs) {
      return;
    }
  }
}

std::string VtermSession::textAt(int row, int col, int length) const {
  std::string out;
  for (int c = col; c < col + length && c < options_.cols; ++c) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, c}, &cell);
    // A cell never written to holds no character; it reads as a space so that columns keep their
    // place in the text.
    if (cell.chars[0] == 0) {
      out += ' ';
      continue;
    }
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) platform::appendUtf8(out, cell.chars[i]);
  }
  return out;
}

std::string VtermSession::rowText(int row) const { return textAt(row, 0, options_.cols); }

std::string VtermSession::screenText() const {
  std::string out;
  for (int r = 0; r < options_.rows; ++r) out += rowText(r) + "\n";
  return out;
}

CellStyle VtermSession::styleAt(int row, int col) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
  CellStyle s;
  s.fg = screenColour(cell.fg, true);
  s.bg = screenColour(cell.bg, false);
  s.bold = cell.attrs.bold;
  s.blink = cell.attrs.blink;
  s.reverse = cell.attrs.reverse;
  s.underline = cell.attrs.underline != 0;
  return s;
}

int VtermSession::attrAt(int row, int col) const {
  CellStyle s = styleAt(row, col);
  // The attribute byte has three bits for the background, as bit 7 is blinking, so a bright
  // background cannot be expressed. Bold 7 on 1, blinking, gives 15 + 16 + 128 = 159.
  if (s.fg < 0 || s.bg < 0 || s.bg > 7) return -1;
  int fg = s.fg < 8 && s.bold ? s.fg + 8 : s.fg;  // bold stands for bright on 8 colours
  return fg + 16 * s.bg + (s.blink ? 128 : 0);
}

void VtermSession::resize(int rows, int cols) {
  // textAt() and screenText() take their bounds from options_, so it must follow the new size. The
  // emulator is resized before the program is told, so the redraw lands on a screen of the right
  // size.
  options_.rows = rows;
  options_.cols = cols;
  vterm_set_size(vt_, rows, cols);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ::ioctl(master_, TIOCSWINSZ, &ws);  // the kernel tells the program with SIGWINCH
}

void VtermSession::signal(int sig) {
  if (pid_ > 0 && status_ < 0) ::kill(pid_, sig);
}

void VtermSession::hangUp() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
  // Makes pump() return before it touches the closed descriptor.
  eof_ = true;
}

bool VtermSession::running() {
  pump(0);
  if (status_ >= 0) return false;
  int st = 0;
  // With WNOHANG the result is 0 while the child runs. A child can be reaped only once, so its
  // status is kept in status_ for later calls.
  if (::waitpid(pid_, &st, WNOHANG) != pid_) return true;
  status_ = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : 255;
  return false;
}

int VtermSession::waitForExit(int timeoutMs) {
  const long long deadline = nowMs() + timeoutMs;
  while (status_ < 0) {
    int st = 0;
    pid_t r = ::waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : 255;
      break;
    }
    if (nowMs() >= deadline) return -1;
    // Reading while waiting matters: a program blocked on a full terminal buffer would never exit.
    // After the end of output pump() returns at once, and the short sleep keeps the loop from
    // spinning.
    if (!pump(20)) ::usleep(5000);  // output is closed; only the process is left to reap
  }
  // Take in what the program wrote last (its final reset sequences).
  while (pump(100) && !eof_) {
  }
  return status_;
}

std::string VtermSession::terminalProblems() const {
  std::string problems;
  auto add = [&](const std::string& p) { problems += (problems.empty() ? "" : "; ") + p; };
  // status_ is set only by running() or waitForExit(), so one of them must have seen the end
  // before this is called.
  if (status_ < 0) add("the program has not ended");
  termios now{};
  if (master_ < 0 || ::tcgetattr(master_, &now) != 0) {
    add("the terminal settings cannot be read");
  } else {
    // Compares only the flags in the mask with the settings saved before the fork; a difference in
    // other flags is not reported.
    auto same = [](tcflag_t a, tcflag_t b, tcflag_t mask) { return (a & mask) == (b & mask); };
    if (!same(now.c_lflag, initial_.c_lflag, ICANON | ECHO | ISIG | IEXTEN))
      add("line editing, echo or signals not restored");
    if (!same(now.c_iflag, initial_.c_iflag, IXON | ICRNL)) add("flow control or CR mapping not restored");
    if (!same(now.c_oflag, initial_.c_oflag, OPOST)) add("output processing not restored");
  }
  if (altScreen_) add("still on the alternate screen");
  if (!cursor_.visible) add("the cursor is hidden");
  VTermState* state = vterm_obtain_state(vt_);
  VTermValue v{};
  for (VTermAttr a : {VTERM_ATTR_BOLD, VTERM_ATTR_BLINK, VTERM_ATTR_REVERSE, VTERM_ATTR_UNDERLINE}) {
    vterm_state_get_penattr(state, a, &v);
    if (v.number != 0) add("text attributes left on");
  }
  return problems;
}

}  // namespace kv::test
