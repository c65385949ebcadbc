/*
 * Waits for a key on behalf of the active screen and deals on the way with idle time, hot keys and
 * help. The ZWAIT forms go through keyWait, except the one that installs a reader. keyWait may
 * first let ZBLANK sit out the idle delay, then reads, and normally goes round again after an
 * action or help call. Its state lives in rt().keyWait, so nested waits share it.
 */
#include "screen/key_wait.h"

#include <cmath>

#include "screen/colour_string.h"
#include "screen/draw.h"
#include "screen/runtime.h"
#include "screen/settings.h"
#include "screen/window.h"
#include "values/text_case.h"

namespace kv::screen {

using platform::CursorShape;

int plainKeyRead(double timeoutSeconds) {
  // 1.5 s becomes 1500 ms; a time-out of 0 or less becomes -1, a wait without limit.
  int ms = timeoutSeconds > 0 ? static_cast<int>(std::lround(timeoutSeconds * 1000)) : -1;
  auto k = console().readKey(ms);
  return k ? *k : 0;
}

int keyWait(const WaitArgs& args) {
  KeyWaitState& w = rt().keyWait;
  const bool insertAtStart = w.insertMode;
  const std::string helpId = values::upperAscii(args.helpId);
  double timeout = args.timeout;
  bool blanked = false;
  w.exitRequest = 0;

  int key = 0;
  for (;;) {
    ZWINSTATIC(slot::HotKeyRan, false);
    // A wait run inside a hot-key action clears this too, so an action must set it after its own
    // last key wait.
    w.exitRequest = 0;
    if (args.fieldEditor) setCursorShape(w.insertMode ? CursorShape::Block : CursorShape::Underline);
    else setCursorShape(w.idleCursor);

    // A time-out no longer than the delay, such as 60 s against 300, would end the wait before
    // blanking was due.
    if (w.blankerOn && (timeout == 0 || timeout > w.blankerDelay)) {
      ZBLANK(w.blankerDelay);
      timeout = 10;
      blanked = true;
    }
    key = w.reader ? w.reader(timeout) : plainKeyRead(timeout);
    if (key == 0 && blanked) continue;  // a wait that has once blanked never times out

    CursorShape shape = cursorShape();
    setCursorShape(CursorShape::Hidden);
    if (key == 0) break;

    auto bound = w.hotKeys.find(key);
    if (bound != w.hotKeys.end() && bound->second) {
      int row = buffer().cursorRow(), col = buffer().cursorCol();
      HotKeyAction action = bound->second;                     // the action may rebind its own key
      std::function<void()> after = std::move(w.afterHotKey);  // the waiting screen's, not the action's
      w.afterHotKey = nullptr;
      action(w.caller, 0, "A");
      w.afterHotKey = std::move(after);
      ZWINSTATIC(slot::HotKeyRan, true);
      // The hot key's own code is then returned, and exitRequest stays set until the next wait.
      if (w.exitRequest != 0) break;
      if (w.afterHotKey) w.afterHotKey();
      setCursor(row, col);
      setCursorShape(shape);
      continue;
    }
    if (key == rt().settings.number(slot::HelpKey)) {
      int row = buffer().cursorRow(), col = buffer().cursorCol();
      if (w.help) w.help(rt().settings.text(slot::HelpContext), helpId);
      setCursor(row, col);
      setCursorShape(shape);
      continue;
    }
    break;
  }
  w.insertMode = insertAtStart;
  if (key != 0) forgetKeptMessage();  // it stood until this key
  return key;
}

int ZWAIT() { return keyWait({}); }
int ZWAIT(std::string_view helpId) { return keyWait({std::string(helpId), 0, false}); }
int ZWAIT(double timeout) { return keyWait({"", timeout, false}); }
int ZWAIT(std::string_view helpId, double timeout) { return keyWait({std::string(helpId), timeout, false}); }
int ZWAIT(double, double timeout) { return keyWait({"", timeout, false}); }
int ZWAIT(KeyReader reader) {
  rt().keyWait.reader = std::move(reader);
  return 0;
}

void SETKEY(int key, HotKeyAction action) {
  auto& keys = rt().keyWait.hotKeys;
  if (action) keys[key] = std::move(action);
  else keys.erase(key);
}

bool hasHotKey(int key) { return rt().keyWait.hotKeys.count(key) > 0; }

bool ZSETBLANK(bool on) {
  rt().keyWait.blankerOn = on;
  return on;
}

bool ZSETBLANK(bool on, int seconds) {
  rt().keyWait.blankerOn = on;
  // A negative value keeps the old delay; 0 is stored and makes ZBLANK return at once.
  if (seconds >= 0) rt().keyWait.blankerDelay = seconds;
  return on;
}

// Gives 0 to n - 1 for a positive n by scaling a fraction kept in [0, 1). A first call at noon
// seeds 0.5, which becomes the fraction of 4910.711327, so ZRANDOM(19) gives 13.
int ZRANDOM(int n) {
  double& s = rt().keyWait.randomSeed;
  if (s < 0) s = rt().os.clock->secondsSinceMidnight() / 86400.0;
  s = s * 9821 + 0.211327;
  s -= std::floor(s);
  return static_cast<int>(n * s);
}

void ZBLANK(int seconds) {
  platform::Console& con = console();
  platform::Clock& clock = *rt().os.clock;
  if (seconds == 0) return;
  double start = clock.secondsSinceMidnight();
  int day = clock.dayOfWeek();
  double deadline = start + seconds;

  // A key pressed before the deadline ends the loop unread, so that keyWait's own read still gets
  // it.
  while (!con.waitKey(0)) {
    if (clock.dayOfWeek() != day) {  // midnight passed: time of day started again from 0
      // Started at 86390 with 300 s, the deadline 86690 becomes 290 on the new day.
      deadline -= 86400;
      day = clock.dayOfWeek();
    }
    double now = clock.secondsSinceMidnight();
    if (now > deadline) {
      platform::ScreenBuffer& buf = buffer();
      std::string saved = buf.save(0, 0, 24, 79);
      CursorShape shape = buf.cursorShape();
      std::string colour = currentColour();
      int row = buf.cursorRow(), col = buf.cursorCol();

      setCursorShape(CursorShape::Hidden);
      setColour("w/n");
      clearScreen();
      const std::uint8_t a = standardAttr();
      drawBox(4, 25, 7, 56, ZWINBORDER(1), a);
      buf.write(5, 27, "The screen has been saved", a);
      buf.write(6, 27, "Press the spacebar to resume", a);
      std::string box = buf.save(4, 25, 7, 56);

      while (!con.waitKey(10'000)) {
        clearScreen();
        // top is 1 to 19 and left 1 to 45, so the 4 by 32 box reaches row 22 and column 76 at
        // most.
        int top = 1 + ZRANDOM(24 - 5);
        int left = 1 + ZRANDOM(79 - 34);
        buf.restore(top, left, top + 3, left + 31, box);
      }
      con.readKey(0);  // the key that ends the blanking is consumed
      buf.restore(0, 0, 24, 79, saved);
      setCursorShape(shape);
      setColour(colour);
      setCursor(row, col);
      con.show();
      return;
    }
    // Sleep until the deadline or a key, checking the day at least once a minute.
    double left = std::min(deadline - now + 0.001, 60.0);
    // The added 0.001 s aims just past the deadline, which the strict comparison above needs, and
    // keeps the sleep from being 0 ms.
    con.waitKey(static_cast<int>(std::ceil(left * 1000)));
  }
}

}  // namespace kv::screen
