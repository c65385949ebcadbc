// The key wait: every key the program reads passes through ZWAIT. It runs the screen blanker
// after the idle delay, runs a hot-key action bound to the key in the middle of whatever screen
// is waiting, and serves the help key with the help id the caller passed.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/screen_buffer.h"

namespace kv::screen {

// Reads one key with a time-out in seconds (0 = none); returns 0 when the time-out passed.
using KeyReader = std::function<int(double timeoutSeconds)>;
// A hot-key action: gets the calling routine's name, its line and the variable letter "A".
using HotKeyAction = std::function<void(const std::string& proc, int line, const std::string& var)>;
// Context help: gets the help context (the HelpContext settings slot) and the help id.
using HelpHandler = std::function<void(const std::string& context, const std::string& helpId)>;

struct KeyWaitState {
  KeyReader reader;  // start-up installs the plain keyboard read
  bool blankerOn = false;
  int blankerDelay = 300;
  int exitRequest = 0;  // a key code a hot-key action leaves to end the wait at once
  std::map<int, HotKeyAction> hotKeys;
  HelpHandler help;                                                  // F1; nothing happens while none is installed
  bool insertMode = false;                                           // insert or overwrite, kept across fields
  platform::CursorShape idleCursor = platform::CursorShape::Hidden;  // outside field editing
  double randomSeed = -1;                                            // ZRANDOM's seed; negative until the first call
  std::string caller;                                                // name of the routine waiting, for hot-key actions
  // Run when a hot-key action is done and the wait goes on: the screen that waits brings itself
  // up to date at once (a list shows the record the action added). Not run inside the action.
  std::function<void()> afterHotKey;
};

struct WaitArgs {
  std::string helpId;        // upper-cased on use
  double timeout = 0;        // seconds, 0 = no limit
  bool fieldEditor = false;  // the caller is the field editor (cursor shows the insert mode)
};

int keyWait(const WaitArgs& args);

// ZWAIT in its argument forms. Returns the key code, or 0 after a time-out.
int ZWAIT();
int ZWAIT(std::string_view helpId);
int ZWAIT(double timeout);
int ZWAIT(std::string_view helpId, double timeout);
// Two numbers: the second is the time-out.
int ZWAIT(double first, double timeout);
// Installs the key reader and returns 0.
int ZWAIT(KeyReader reader);

// The plain keyboard read: the console's next key with a time-out in seconds (0 = none).
int plainKeyRead(double timeoutSeconds);

// SETKEY: binds an action to a key; an empty action removes the binding.
void SETKEY(int key, HotKeyAction action);
bool hasHotKey(int key);

// ZSETBLANK: the first argument sets the switch, the second (seconds, not negative) the delay.
// Returns the first argument.
bool ZSETBLANK(bool on);
bool ZSETBLANK(bool on, int seconds);
void ZBLANK(int seconds);
int ZRANDOM(int n);

}  // namespace kv::screen
