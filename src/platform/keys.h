// The program's key codes. Function and navigation keys have the small codes the screens test
// for (Up is 5, PgDn is 3, F2 is -1 ...); Alt-letters are 256 + the letter's keyboard scan code,
// which is why Alt-W is 273 and Alt-X is 301. Typed characters are their code page 437 byte.
#pragma once

namespace kv::key {

constexpr int Home = 1, CtrlRight = 2, PgDn = 3, Right = 4, Up = 5, End = 6, Del = 7, Backspace = 8, Tab = 9,
              Enter = 13, PgUp = 18, Left = 19, Ins = 22, CtrlEnd = 23, Down = 24, CtrlLeft = 26, Esc = 27, F1 = 28,
              CtrlHome = 29, CtrlPgDn = 30, CtrlPgUp = 31, Space = 32;
constexpr int CtrlUp = 397, CtrlDown = 401, ShiftTab = 271;
constexpr int F2 = -1, F3 = -2, F4 = -3, F5 = -4, F6 = -5, F7 = -6, F8 = -7, F9 = -8, F10 = -9;
constexpr int F11 = -40, F12 = -41;

// Ctrl-letter: 1 for Ctrl-A ... 26 for Ctrl-Z.
constexpr int ctrl(char letter) { return (letter | 0x20) - 'a' + 1; }

// F1 .. F10 by number.
constexpr int fn(int n) { return n == 1 ? F1 : 1 - n; }
// Ctrl-F1 .. Ctrl-F10 (-20 .. -29) and Alt-F1 .. Alt-F10 (-30 .. -39) by number, below the plain
// function keys as F11 and F12 are.
constexpr int ctrlFn(int n) { return -19 - n; }
constexpr int altFn(int n) { return -29 - n; }

// Alt-letter, Alt-digit, Alt-minus and Alt-equals as 256 + scan code; 0 for a character that
// has no Alt code.
constexpr int alt(char letter) {
  constexpr unsigned char scan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                      0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  char c = static_cast<char>(letter | 0x20);
  if (c >= 'a' && c <= 'z') return 256 + scan[c - 'a'];
  if (letter >= '1' && letter <= '9') return 376 + (letter - '1');
  if (letter == '0') return 385;
  if (letter == '-') return 386;
  if (letter == '=') return 387;
  return 0;
}

}  // namespace kv::key
