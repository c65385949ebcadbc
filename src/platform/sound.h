// Tones. A terminal cannot play a frequency, so the real sound rings the bell once for a whole
// tone sequence; tests record every tone to check which signal a screen gave.
#pragma once

#include <span>
#include <vector>

namespace kv::platform {

class Terminal;

struct Tone {
  int hz = 0;
  int ticks = 1;  // clock ticks of about 55 ms
  bool operator==(const Tone&) const = default;
};

class Sound {
 public:
  virtual ~Sound() = default;
  virtual void play(std::span<const Tone> tones) = 0;
  void tone(int hz, int ticks = 1) {
    Tone t{hz, ticks};
    play(std::span<const Tone>(&t, 1));
  }
};

class BellSound final : public Sound {
 public:
  explicit BellSound(Terminal& terminal) : terminal_(terminal) {}
  void play(std::span<const Tone> tones) override;

 private:
  Terminal& terminal_;
};

class RecordingSound final : public Sound {
 public:
  void play(std::span<const Tone> tones) override { played.insert(played.end(), tones.begin(), tones.end()); }
  std::vector<Tone> played;
};

}  // namespace kv::platform
