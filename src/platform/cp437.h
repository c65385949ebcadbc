// Code page 437, the character set of every text the program holds, and its meeting point with
// Unicode: the terminal shows each byte as a Unicode character, typed UTF-8 comes back as bytes,
// and plain text files a user reads or writes are converted at the edge.
//
// A byte has two Unicode forms. Its glyph is what the screen shows: the bytes 1-31 and 127 are
// the little pictures (smileys, arrows, the house) a text screen draws for them. Its text form is
// what a text file holds: there the bytes below 32 and 127 are control characters (line feeds,
// tabs), so they stay themselves. The other bytes are the same in both forms.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kv::platform {

// What the screen shows for byte b; byte 0 shows as a blank.
char32_t cp437Glyph(std::uint8_t b);
// The character a text file holds for byte b (controls stay controls).
char32_t cp437ToUnicode(std::uint8_t b);
// The byte for a Unicode character, accepting both forms (U+263A and U+0001 both give 1, and a
// few look-alikes such as Greek beta for the sharp s); -1 when code page 437 has no such character.
int unicodeToCp437(char32_t c);

// Appends the UTF-8 encoding of c to out (invalid code points become U+FFFD).
void appendUtf8(std::string& out, char32_t c);

// Code page 437 text to UTF-8, each byte in its text form (glyphs = false) or as its glyph.
std::string cp437ToUtf8(std::string_view text, bool glyphs = false);
// The same, appended to out.
void appendCp437AsUtf8(std::string& out, std::string_view text, bool glyphs = false);
// UTF-8 text to code page 437. A character the code page lacks becomes `missing` (or is left out
// when `missing` is 0). A byte that is not part of valid UTF-8 is kept as it is: such a file was
// most likely written in code page 437 already.
std::string utf8ToCp437(std::string_view text, char missing = '?');

// The plain ASCII character nearest to a line, corner or shade byte (lines as - | =, corners and
// crossings as +, shades and blocks as #), for output that cannot show the glyph; 0 for any other
// byte.
char cp437PlainLookalike(std::uint8_t b);

// Windows-1252, the code page of tables that programs on Windows write, as a one-to-one map onto
// code page 437: a character both code pages have keeps its meaning, and the bytes of the
// characters code page 437 lacks (the euro sign, the curly quotes, the unassigned bytes) take, in
// order, the code page 437 bytes that no Windows-1252 character takes. So a text read from such a
// table and written back is the bytes it was, whatever it holds. Bytes below 128 stay as they are.
char cp1252ToCp437(char b);
char cp437ToCp1252(char b);
// Each byte of text through one of the maps, in place.
void cp1252ToCp437(std::string& text);
void cp437ToCp1252(std::string& text);

}  // namespace kv::platform
