// Audible signals with an optional short message on the message line, and the three sound
// switches callers of the library may turn off.
#include <array>

#include "platform/sound.h"
#include "screen/alerts.h"
#include "screen/colour_string.h"
#include "screen/draw.h"
#include "screen/runtime.h"
#include "screen/settings.h"

namespace kv::screen {

namespace {

constexpr int kMessageWaitMs = 2000;

void play(std::span<const platform::Tone> tones) {
  if (platform::Sound* s = rt().os.sound) s->play(tones);
}

}  // namespace

bool ZERRORBEEP(std::string_view message) {
  Runtime& r = rt();
  r.settings.set(slot::FastForward, false);
  static constexpr std::array<platform::Tone, 3> kTones{{{1000, 1}, {1500, 1}, {1000, 1}}};
  if (message.empty()) {
    if (r.dialog.errorBeep) play(kTones);
    return false;
  }
  platform::ScreenBuffer& buf = buffer();
  const int row = ZMSGLINE();
  const std::string saved = buf.save(row, 2, row, 79);
  sayIn(row, 2, padRight(message, 77), r.settings.text(slot::MessageColour));
  setColour(r.settings.text(slot::StandardColour));
  if (r.dialog.errorBeep) play(kTones);
  console().waitKey(kMessageWaitMs);  // the key, if any, stays for the caller
  buf.restore(row, 2, row, 79, saved);
  return false;
}

bool ZALERT(std::string_view message) {
  Runtime& r = rt();
  static constexpr std::array<platform::Tone, 3> kTones{{{200, 1}, {400, 1}, {600, 1}}};
  if (r.dialog.alertBeep) play(kTones);
  if (!message.empty()) {
    platform::ScreenBuffer& buf = buffer();
    const int row = ZMSGLINE();
    const std::string saved = buf.save(row, 0, row, 79);
    say(row, 2, padRight(message, 77));
    console().readKey(kMessageWaitMs);  // the key that ends the message is used up
    buf.restore(row, 0, row, 79, saved);
  }
  return true;
}

namespace {
bool swap(bool& flag, bool on) {
  const bool previous = flag;
  flag = on;
  return previous;
}
}  // namespace

bool ZEBEEP() { return rt().dialog.errorBeep; }
bool ZEBEEP(bool on) { return swap(rt().dialog.errorBeep, on); }
bool ZABEEP() { return rt().dialog.alertBeep; }
bool ZABEEP(bool on) { return swap(rt().dialog.alertBeep, on); }
bool ZGETBEEP() { return rt().dialog.fieldBeep; }
bool ZGETBEEP(bool on) { return swap(rt().dialog.fieldBeep, on); }

}  // namespace kv::screen
