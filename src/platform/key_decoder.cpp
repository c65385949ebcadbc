#include "platform/key_decoder.h"

#include <langinfo.h>

#include <cstdlib>
#include <cwchar>
#include <vector>

#include "platform/cp437.h"
#include "platform/keys.h"

namespace kv::platform {

namespace {

constexpr std::uint8_t kEsc = 0x1B;
// No key sequence is longer than this; anything longer is garbage and is skipped.
constexpr std::size_t kMaxSequence = 32;

bool isParam(std::uint8_t b) { return b >= 0x20 && b <= 0x3F; }  // parameter or intermediate
bool isFinal(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }

// Length of the UTF-8 sequence a lead byte starts; 0 for a byte that cannot start one.
int utf8Length(std::uint8_t b) {
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

// Numbers of a parameter string "1;5"; a missing number reads as -1. Empty when it holds
// anything but digits and semicolons (private or intermediate bytes: not a key).
bool parseParams(std::string_view s, std::vector<int>& out) {
  out.clear();
  int cur = -1;
  for (char c : s) {
    if (c >= '0' && c <= '9') {
      cur = (cur < 0 ? 0 : cur) * 10 + (c - '0');
      if (cur > 100000) return false;
    } else if (c == ';') {
      out.push_back(cur);
      cur = -1;
    } else {
      return false;
    }
  }
  if (!s.empty()) out.push_back(cur);
  return true;
}

// Whether an xterm modifier parameter (1 + shift 1 + alt 2 + ctrl 4 + meta 8) holds Ctrl.
bool hasCtrl(int mod) { return mod > 1 && ((mod - 1) & 4) != 0; }
bool hasAlt(int mod) { return mod > 1 && ((mod - 1) & (2 | 8)) != 0; }

int withCtrl(int key) {
  switch (key) {
    case key::Up: return key::CtrlUp;
    case key::Down: return key::CtrlDown;
    case key::Left: return key::CtrlLeft;
    case key::Right: return key::CtrlRight;
    case key::Home: return key::CtrlHome;
    case key::End: return key::CtrlEnd;
    case key::PgUp: return key::CtrlPgUp;
    case key::PgDn: return key::CtrlPgDn;
    default: return key;
  }
}

// A key with the modifiers of an xterm sequence: Ctrl and Alt make the function keys F1-F10
// keys of their own, and Ctrl the navigation keys; Shift changes nothing.
int modified(int k, int mod) {
  for (int n = 1; n <= 10; ++n)
    if (k == key::fn(n)) return hasCtrl(mod) ? key::ctrlFn(n) : hasAlt(mod) ? key::altFn(n) : k;
  return hasCtrl(mod) ? withCtrl(k) : k;
}

// Whether ESC followed by the byte is an Alt key (letters, digits, minus and equals).
bool altable(std::uint8_t b) { return b < 0x80 && key::alt(static_cast<char>(b)) != 0; }

// The number of a "CSI n ~" key.
int tildeKey(int n) {
  switch (n) {
    case 1:
    case 7: return key::Home;
    case 2: return key::Ins;
    case 3: return key::Del;
    case 4:
    case 8: return key::End;
    case 5: return key::PgUp;
    case 6: return key::PgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return key::fn(n - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return key::fn(n - 11);
    case 23: return key::F11;
    case 24: return key::F12;
    default: return 0;
  }
}

// Arrows, Home/End and F1-F4 by their final letter, shared by both sequence kinds.
int letterKey(char final) {
  switch (final) {
    case 'A': return key::Up;
    case 'B': return key::Down;
    case 'C': return key::Right;
    case 'D': return key::Left;
    case 'H': return key::Home;
    case 'F': return key::End;
    case 'P': return key::F1;
    case 'Q': return key::F2;
    case 'R': return key::F3;
    case 'S': return key::F4;
    default: return 0;
  }
}

}  // namespace

std::optional<int> KeyDecoder::next() {
  if (keys_.empty()) return std::nullopt;
  int k = keys_.front();
  keys_.pop_front();
  return k;
}

void KeyDecoder::feed(std::uint8_t byte) {
  if (swallowing_) {
    // Skip an overlong sequence up to its final byte; a control byte ends it too.
    if (isFinal(byte)) {
      swallowing_ = false;
      return;
    }
    if (isParam(byte)) return;
    swallowing_ = false;
  }
  if (held_.empty()) {
    if (byte == kEsc) {
      held_ = static_cast<char>(byte);
    } else if (byte < 0x80) {
      plain(byte);
    } else if (singleByte_) {
      if (char32_t c = (*singleByte_)[byte - 0x80]) typed(c);
    } else if (utf8Length(byte) > 0) {
      held_ = static_cast<char>(byte);
    } else {
      meta(byte);
    }
    return;
  }
  if (static_cast<std::uint8_t>(held_[0]) == kEsc) escapeSequence(byte);
  else utf8Continuation(byte);
}

void KeyDecoder::flush() {
  if (held_.empty()) return;
  auto lead = static_cast<std::uint8_t>(held_[0]);
  if (lead == kEsc) {
    if (held_.size() == 1) emit(key::Esc);
    else if (held_ == "\x1bO") emit(key::alt('O'));
    // "ESC [" alone is Alt-[, which is no key; longer starts are cut-off sequences.
  } else if (held_.size() == 1) {
    meta(lead);
  }
  held_.clear();
}

void KeyDecoder::plain(std::uint8_t byte) {
  switch (byte) {
    case 0x00: return;  // Ctrl-Space: no key of the program
    case 0x0A:
    case 0x0D: emit(key::Enter); return;
    case 0x08:
    case 0x7F: emit(key::Backspace); return;
    default: emit(byte); return;  // Ctrl-letters 1-26, Tab, and printable ASCII as themselves
  }
}

void KeyDecoder::typed(char32_t c) {
  int b = unicodeToCp437(c);
  if (b >= 0x20) emit(b);
}

void KeyDecoder::meta(std::uint8_t byte) {
  if (int k = key::alt(static_cast<char>(byte & 0x7F))) emit(k);
}

void KeyDecoder::escapeSequence(std::uint8_t byte) {
  if (held_.size() == 1) {
    if (byte == '[' || byte == 'O') {
      held_ += static_cast<char>(byte);
    } else if (byte == kEsc) {
      emit(key::Esc);  // the first ESC stood alone; the second starts anew
    } else if (altable(byte)) {
      held_.clear();
      emit(key::alt(static_cast<char>(byte)));
    } else {
      held_.clear();
      emit(key::Esc);
      feed(byte);
    }
    return;
  }
  const bool isCsi = held_[1] == '[';
  // The console's function keys: ESC [ [ A ... ESC [ [ E are F1 ... F5.
  if (isCsi && held_.size() == 2 && byte == '[') {
    held_ += '[';
    return;
  }
  if (held_.size() == 3 && held_[2] == '[') {
    held_.clear();
    if (byte >= 'A' && byte <= 'E') emit(key::fn(byte - 'A' + 1));
    else if (!isFinal(byte)) feed(byte);
    return;
  }
  if (isParam(byte) && (isCsi || (byte >= '0' && byte <= ';'))) {
    if (held_.size() >= kMaxSequence) {
      held_.clear();
      swallowing_ = true;
    } else {
      held_ += static_cast<char>(byte);
    }
    return;
  }
  std::string params = held_.substr(2);
  held_.clear();
  if (isFinal(byte)) {
    if (isCsi) csi(params, static_cast<char>(byte));
    else ss3(params, static_cast<char>(byte));
    return;
  }
  // Cut short by a byte that cannot continue it: "ESC O" alone was Alt-O; longer starts are
  // dropped. The byte then counts by itself.
  if (!isCsi && params.empty()) emit(key::alt('O'));
  feed(byte);
}

void KeyDecoder::utf8Continuation(std::uint8_t byte) {
  auto lead = static_cast<std::uint8_t>(held_[0]);
  if ((byte & 0xC0) != 0x80) {
    // Not UTF-8 after all. A lone high byte is a meta byte (Alt-letter); a broken longer
    // sequence is dropped. The byte then counts by itself.
    if (held_.size() == 1) meta(lead);
    held_.clear();
    feed(byte);
    return;
  }
  held_ += static_cast<char>(byte);
  int len = utf8Length(lead);
  if (static_cast<int>(held_.size()) < len) return;
  char32_t c = lead & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
  for (int i = 1; i < len; ++i) c = (c << 6) | (static_cast<std::uint8_t>(held_[i]) & 0x3F);
  held_.clear();
  bool overlong = (len == 3 && c < 0x800) || (len == 4 && c < 0x10000);
  if (overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return;
  typed(c);
}

void KeyDecoder::csi(std::string_view params, char final) {
  std::vector<int> p;
  if (!parseParams(params, p)) return;  // private and intermediate forms are no keys
  auto at = [&](std::size_t i) { return i < p.size() ? p[i] : -1; };
  int mod = at(1);
  int k = 0;
  switch (final) {
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'H':
    case 'F':
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      if (at(0) > 1) return;  // "CSI 2 A" and the like are not keys
      k = letterKey(final);
      break;
    case 'a':
    case 'b':
    case 'c':
    case 'd':  // Shift-arrows of some terminals
      k = letterKey(static_cast<char>(final - 'a' + 'A'));
      break;
    case 'Z': emit(key::ShiftTab); return;
    case '~':
    case '^':
    case '@':
    case '$':
      k = tildeKey(at(0));
      if (final == '^' || final == '@') mod = 5;  // Ctrl in the suffix
      break;
    case 'u': modifiedChar(at(0), mod); return;
    default: return;
  }
  // "CSI 27 ; mod ; code ~" is a character with modifiers as well.
  if (final == '~' && at(0) == 27 && p.size() == 3) {
    modifiedChar(at(2), mod);
    return;
  }
  if (k == 0) return;
  emit(modified(k, mod));
}

void KeyDecoder::modifiedChar(int code, int mod) {
  if (code <= 0 || code > 0x10FFFF) return;
  if (code >= 0x80) {
    typed(static_cast<char32_t>(code));
    return;
  }
  auto ch = static_cast<std::uint8_t>(code);
  bool letter = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
  if (hasCtrl(mod) && letter) plain(static_cast<std::uint8_t>(key::ctrl(static_cast<char>(ch))));  // as its byte
  else if (hasAlt(mod) && altable(ch)) emit(key::alt(static_cast<char>(ch)));
  else if (ch == kEsc) emit(key::Esc);
  else plain(ch);
}

void KeyDecoder::ss3(std::string_view params, char final) {
  std::vector<int> p;
  if (!parseParams(params, p)) return;
  int mod = p.empty() ? -1 : p.back();
  if (int k = letterKey(final)) {
    emit(modified(k, mod));
    return;
  }
  switch (final) {
    case 'M': emit(key::Enter); return;   // keypad Enter
    case 'a': emit(key::CtrlUp); return;  // Ctrl-arrows of some terminals
    case 'b': emit(key::CtrlDown); return;
    case 'c': emit(key::CtrlRight); return;
    case 'd': emit(key::CtrlLeft); return;
    case 'j': emit('*'); return;  // the keypad in application mode
    case 'k': emit('+'); return;
    case 'l': emit(','); return;
    case 'm': emit('-'); return;
    case 'n': emit('.'); return;
    case 'o': emit('/'); return;
    case 'X': emit('='); return;
    default:
      if (final >= 'p' && final <= 'y') emit('0' + (final - 'p'));
      return;
  }
}

std::optional<KeyDecoder::SingleByteSet> localeSingleByteSet() {
  const std::string codeset = nl_langinfo(CODESET);
  if (MB_CUR_MAX != 1 || codeset == "ANSI_X3.4-1968" || codeset == "ASCII") return std::nullopt;
  KeyDecoder::SingleByteSet set{};
  for (int b = 0x80; b < 0x100; ++b) {
    const char byte = static_cast<char>(b);
    wchar_t wc = 0;
    std::mbstate_t state{};
    if (std::mbrtowc(&wc, &byte, 1, &state) == 1) set[static_cast<std::size_t>(b - 0x80)] = static_cast<char32_t>(wc);
  }
  return set;
}

}  // namespace kv::platform
