// The screen library's process-wide state, in one object: the console, the settings store, the
// colours, the key wait, the window stack, the dialog, field-editor and memo-editor state, and
// the state layers above keep per runtime (LayerStates). The program and every test make one and install it with
// RuntimeScope; rt() reaches the installed one, so no routine keeps state in statics and nothing
// leaks from one test into the next.
#pragma once

#include <memory>
#include <vector>

#include "platform/console.h"
#include "platform/installed.h"
#include "platform/platform.h"
#include "screen/colour_string.h"
#include "screen/dialog_state.h"
#include "screen/editor_state.h"
#include "screen/key_wait.h"
#include "screen/memo_state.h"
#include "screen/settings.h"
#include "screen/window_state.h"
#include "values/date_format.h"
#include "values/date_provider.h"

namespace kv::screen {

// State that a layer above this library keeps for each runtime (printing keeps its output device
// and open job here): made on first use, ended with the runtime, so that two runtimes (two
// stations in one test) never share it and this library needs to know nothing of it.
class LayerStates {
 public:
  template <class T>
  T& get() {
    for (const Entry& e : entries_)
      if (e.key == &kKey<T>) return *static_cast<T*>(e.state.get());
    entries_.push_back({&kKey<T>, std::make_shared<T>()});
    return *static_cast<T*>(entries_.back().state.get());
  }

 private:
  template <class T>
  static constexpr char kKey = 0;  // its address tells the types apart
  struct Entry {
    const char* key;
    std::shared_ptr<void> state;
  };
  std::vector<Entry> entries_;
};

struct Runtime {
  explicit Runtime(platform::Platform& platform)
      : os(platform), console(*platform.terminal, *platform.clock), dates(*platform.clock) {}
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  platform::Platform& os;
  platform::Console console;
  Settings settings;
  ColourState colour;
  KeyWaitState keyWait;
  WindowStack windows;
  DialogState dialog;
  EditorState editor;
  MemoState memo;
  LayerStates layers;
  int messageRow = 23;
  std::string keptMessage;  // see keepMessage (draw.h)
  bool attended = true;     // false in a run without anyone at the keyboard (the command line)
  // The date format start-up chose and the clock's year: the program's one date provider, which
  // the store's runtime also gives to the table engine.
  values::DateProvider dates;
};

// Installs a runtime for its lifetime and puts back the one that was installed before.
using RuntimeScope = platform::Installed<Runtime>::Scope;

// The installed runtime; using the library with none installed is a programming error.
inline Runtime& rt() { return platform::Installed<Runtime>::current(); }
inline bool hasRuntime() { return platform::Installed<Runtime>::has(); }

// How dates are shown and typed everywhere: the runtime's date provider as of now, so that no
// screen or report formats with one setting and parses with another.
inline values::DateSettings dateSettings() { return rt().dates.settings(); }

// The file system of the platform bundle: every file a screen reads or writes goes through it.
inline platform::FileSystem& files() { return *rt().os.files; }

}  // namespace kv::screen
