// Runs a program in a pseudo-terminal and reads its screen through a terminal emulator, as a
// person at an 80 x 25 xterm would: keys go in as the bytes the terminal sends, and the screen,
// its colours and the cursor come back from the emulated display.
//
// Every wait here is real time spent waiting for the other process (a few seconds at most), not
// a time-out of the program under test. The one fixed pause is the one a terminal user makes
// after a lone Esc, so that the program can tell it from the start of a key sequence.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <vterm.h>

namespace kv::test {

struct SessionOptions {
  int rows = 25, cols = 80;
  std::vector<std::string> args;  // the command-line words
  // The environment beyond PATH, HOME (the folder), TERM and LANG=C.UTF-8; nothing else of the
  // test's own environment is passed on, so USER and USERNAME are unset unless given here.
  std::map<std::string, std::string> env;
  std::string term = "xterm-256color";
  std::filesystem::path folder;              // run here; empty: a fresh temporary folder
  std::map<std::string, std::string> files;  // written into the folder before the start
};

// The look of one cell. Colours are the screen's colour numbers (1 blue, 4 red, 14 yellow ...);
// -1 is the terminal's default colour.
struct CellStyle {
  int fg = -1, bg = -1;
  bool bold = false, blink = false, reverse = false, underline = false;
};

struct CursorState {
  int row = 0, col = 0;
  bool visible = true;
  int shape = 1;  // 1 block, 2 underline, 3 bar
};

class VtermSession {
 public:
  // Runs the built kovasto (KOVASTO_BINARY) with the options.
  explicit VtermSession(SessionOptions options = {});
  // Runs child() in the pseudo-terminal instead (in a forked copy of the test); its result is
  // the exit status.
  VtermSession(std::function<int()> child, SessionOptions options);
  ~VtermSession();
  VtermSession(const VtermSession&) = delete;
  VtermSession& operator=(const VtermSession&) = delete;

  const std::filesystem::path& folder() const { return folder_; }
  pid_t pid() const { return pid_; }

  // Input, as typed: text is UTF-8 (code page 437 characters by their Unicode form).
  void sendKeys(std::string_view text);
  // One key by its key code (keys.h), sent as an xterm sends it.
  void sendKey(int key);
  void sendBytes(std::string_view bytes);
  // The bytes an xterm sends for a key code; "" for a code it cannot send.
  static std::string keyBytes(int key);

  // Reads output until pred() holds or timeoutMs passed; true when it holds. The default is long
  // enough for a machine busy with the other tests running beside these: a passing wait ends as
  // soon as its text is there, so only a failing one costs the whole time.
  static constexpr int kWaitMs = 10000;
  bool waitUntil(const std::function<bool()>& pred, int timeoutMs = kWaitMs);
  bool waitForText(std::string_view text, int timeoutMs = kWaitMs);
  bool waitForTextAt(int row, int col, std::string_view text, int timeoutMs = kWaitMs);
  // Reads output until the program has been quiet for quietMs (at most timeoutMs in all).
  void settle(int quietMs = 150, int timeoutMs = 3000);

  // The screen, in UTF-8.
  std::string rowText(int row) const;
  std::string textAt(int row, int col, int length) const;
  std::string screenText() const;  // all rows, for failure messages
  CellStyle styleAt(int row, int col) const;
  int fgAt(int row, int col) const { return styleAt(row, col).fg; }
  int bgAt(int row, int col) const { return styleAt(row, col).bg; }
  // The attribute byte fg + 16 x bg (+128 blinking) the cell shows; -1 with a default colour.
  int attrAt(int row, int col) const;
  CursorState cursor() const { return cursor_; }
  int bells() const { return bells_; }
  bool usedAlternateScreen() const { return everAltScreen_; }
  const std::string& output() const { return output_; }

  void resize(int rows, int cols);
  void signal(int sig);
  // Closes the terminal as a closed terminal window does (the screen can no longer be read).
  void hangUp();
  // Whether the program is still running (reads its output meanwhile).
  bool running();
  // Waits for the program to end: its exit status, 128 + n when signal n ended it, -1 when it
  // was still running after timeoutMs.
  int waitForExit(int timeoutMs = kWaitMs);
  // After the end: what is not as a shell expects it ("" when all is well): line editing, echo,
  // signals and flow control back on, the alternate screen left, the cursor shown, the pen reset.
  std::string terminalProblems() const;

 private:
  void start(const std::function<void()>& inChild);
  bool pump(int timeoutMs);  // reads what is there (waiting up to timeoutMs); false at the end
  void feed(const char* bytes, std::size_t n);
  void pauseAfterEsc();

  static int onMoveCursor(VTermPos pos, VTermPos oldPos, int visible, void* user);
  static int onTermProp(VTermProp prop, VTermValue* val, void* user);
  static int onBell(void* user);

  SessionOptions options_;
  std::filesystem::path folder_;
  bool ownFolder_ = false;
  int master_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;  // exit status once known
  bool eof_ = false;
  termios initial_{};
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::string output_;
  CursorState cursor_;
  bool altScreen_ = false, everAltScreen_ = false;
  int bells_ = 0;
  long long lastEscMs_ = -1'000'000;
};

}  // namespace kv::test
