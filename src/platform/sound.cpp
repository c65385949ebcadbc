/*
 * Answers a tone sequence with the terminal bell; an empty one stays silent.
 */
#include "platform/sound.h"

#include "platform/terminal.h"

namespace kv::platform {

void BellSound::play(std::span<const Tone> tones) {
  if (!tones.empty()) terminal_.bell();
}

}  // namespace kv::platform
