// The small output routines around printing: the decoder of printer control strings, the text
// writer at a position of the current device, and the writer of a word-wrapped text block.
#pragma once

#include <string>
#include <string_view>

#include "values/value.h"

namespace kv::print {

// STOACS: decodes a control string. A backslash and the three characters after it become the
// character whose code is the value of their leading decimal digits (none: code 0; above 255:
// the code modulo 256); the search then starts again from the front, so a decoded backslash
// (\092) is decoded again with what follows it. A backslash with fewer than three characters
// after it takes what is there.
std::string STOACS(std::string_view text);

// Whether a control string has a backslash with fewer than three digits after it (it still
// decodes; the user is told that it will not send what it probably means).
bool malformedControlString(std::string_view text);

// ZPUTOUT: writes text at (row, col) of the current device. A colour given as text is applied
// with ZCOLORS for the write and the previous colour code put back afterwards; a colour that
// begins with "PASSWORD" (any case) writes as many blanks as the text has characters. The
// fourth argument is not used.
void ZPUTOUT(int row, int col, std::string_view text, const values::Value& unused = {},
             const values::Value& colour = {});

// ZPRNMEMO: writes text word-wrapped to width (0: to column 79) from line f0 (at least 1), one
// line per step rows from row at col, without trailing blanks; a negative step writes the lines
// from the last (f0 0) or from f0 backwards. Stops when the row passes lastRow and returns the
// number of the first line that did not fit (call again with it to go on); 0 when every line
// was written. While printing, a head left inside a line then moves to the next row's start.
int ZPRNMEMO(int f0, int row, int col, std::string_view text, int width, int lastRow, int step = 1);

}  // namespace kv::print
