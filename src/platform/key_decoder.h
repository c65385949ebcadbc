// Turns the bytes a terminal sends for key presses into the program's key codes (keys.h).
//
// Terminals send a function or navigation key as an escape sequence (ESC [ 1 ; 5 A for
// Ctrl-Up, ESC O P for F1, ESC [ 1 ; 5 P for Ctrl-F1 ...), an Alt-letter as ESC followed by the
// letter (or, on a terminal that sets the eighth bit, as one "meta" byte), and typed characters
// as UTF-8. The decoder is fed byte by byte as the bytes arrive, which may be in pieces, and
// hands out complete keys.
//
// A lone ESC cannot be told from the start of a sequence until the input pauses: the reader
// calls flush() after kPauseMs of wall time without a further byte, and the pending ESC becomes
// the Esc key. That pause is the terminal's own, not a program time-out.
//
// Sequences nobody defined, sequences cut short and invalid UTF-8 are dropped without a trace;
// typed characters that code page 437 lacks are dropped too. A character whose code page 437 byte
// lies in the control range (a pasted smiley, the section sign) is dropped as well: those codes
// are the program's control keys, and typing "§" must not act as Ctrl-U.
//
// A terminal whose locale is a single-byte character set (Latin-1, Latin-9 ...) sends a typed
// "ä" as one byte above 127, not as UTF-8: given that character set, the decoder takes every
// such byte as the character it stands for there (an Alt-letter then comes as ESC and the letter,
// as such terminals send it).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace kv::platform {

class KeyDecoder {
 public:
  // Wall time without input after which a pending ESC (or meta byte) stands for itself.
  static constexpr int kPauseMs = 50;

  void feed(std::uint8_t byte);
  void feed(std::string_view bytes) {
    for (char c : bytes) feed(static_cast<std::uint8_t>(c));
  }
  // True while the input ends in the start of a sequence that more bytes could complete.
  bool pending() const { return !held_.empty(); }
  // The input paused: settles what is held (ESC alone is Esc, ESC O is Alt-O, a lone meta byte
  // its Alt key; the start of any longer sequence is dropped).
  void flush();

  // The characters of the bytes 0x80-0xFF of the terminal's single-byte character set (0 for a
  // byte that stands for none): such bytes are then typed characters, not UTF-8 or meta bytes.
  using SingleByteSet = std::array<char32_t, 128>;
  void setSingleByteSet(const SingleByteSet& set) { singleByte_ = set; }

  bool hasKey() const { return !keys_.empty(); }
  std::optional<int> next();

 private:
  void emit(int key) { keys_.push_back(key); }
  void plain(std::uint8_t byte);  // a byte below 0x80 outside any sequence
  void typed(char32_t c);         // a typed character, from UTF-8
  void meta(std::uint8_t byte);   // a byte with the eighth bit set for Alt
  void escapeSequence(std::uint8_t byte);
  void utf8Continuation(std::uint8_t byte);
  void csi(std::string_view params, char final);
  void ss3(std::string_view params, char final);
  void modifiedChar(int code, int mod);  // a character sent with its modifiers as numbers

  std::string held_;         // the bytes of an incomplete sequence
  bool swallowing_ = false;  // an overlong sequence is being skipped up to its final byte
  std::deque<int> keys_;
  std::optional<SingleByteSet> singleByte_;
};

// The character set of the current LC_CTYPE locale as a SingleByteSet, when it is a single-byte
// one other than plain ASCII; nullopt for UTF-8, ASCII and multibyte character sets.
std::optional<KeyDecoder::SingleByteSet> localeSingleByteSet();

}  // namespace kv::platform
