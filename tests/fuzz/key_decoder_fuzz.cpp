// Fuzzes the key decoder with arbitrary terminal input, cut into pieces with pauses between them
// (the first byte chooses where). Every key it hands out must be one of the program's key codes,
// and after a pause nothing may stay pending.
// Run: key_decoder_fuzz -max_total_time=60 [corpus folder]
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/key_decoder.h"
#include "platform/keys.h"

namespace {

bool isKeyCode(int k) {
  using namespace kv::key;
  if (k >= 1 && k <= 255) return k != 10;  // a line feed always comes out as Enter
  if (k >= F10 && k <= F2) return true;
  if (k == F11 || k == F12 || k == CtrlUp || k == CtrlDown || k == ShiftTab) return true;
  if (k <= ctrlFn(1) && k >= altFn(10)) return true;  // Ctrl-F1 .. Ctrl-F10, Alt-F1 .. Alt-F10
  if (k == alt('-') || k == alt('=')) return true;
  for (char c = 'a'; c <= 'z'; ++c)
    if (k == alt(c)) return true;
  for (char c = '0'; c <= '9'; ++c)
    if (k == alt(c)) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned pauseEvery = data[0] % 16 + 1;
  kv::platform::KeyDecoder d;
  for (std::size_t i = 1; i < size; ++i) {
    d.feed(data[i]);
    if (i % pauseEvery == 0) {
      d.flush();
      if (d.pending()) std::abort();
    }
    while (auto k = d.next())
      if (!isKeyCode(*k)) std::abort();
  }
  d.flush();
  if (d.pending()) std::abort();
  while (auto k = d.next())
    if (!isKeyCode(*k)) std::abort();
  return 0;
}
