// Field texts as CSV holds them, both ways, for the exports, the imports and the report generator's
// CSV files. The tables hold code page 437 bytes; CSV files are UTF-8. Export writes each field as
// a reader of a spreadsheet expects it (texts without their padding, numbers as stored without
// padding, dates as YYYY-MM-DD, logicals T or F, memo texts with their line breaks); import takes
// the same forms back, strictly: a byte sequence that is not UTF-8 or a character code page 437 has
// no form for is refused rather than guessed at.
//
// Cells are data, never formulas: a spreadsheet takes a cell that begins with "=", "+", "-", "@",
// a tab or a carriage return as the start of a formula, so a text or memo value that begins so
// is written with a leading apostrophe, which a spreadsheet reads as "show this as text". A value
// that begins with an apostrophe gets one too, so that import, which removes the first apostrophe
// of every text and memo cell, gives back exactly the stored value. Numbers, dates and logicals
// are written as they are (a negative cost stays a number).
#pragma once

#include <string>
#include <string_view>

#include "table/field.h"
#include "table/status.h"

namespace kv::freeform {

// One field for a CSV line (RFC 4180): quoted, with its quotes doubled, when it holds a comma,
// a quote or a line break; as it is otherwise.
void appendCsvField(std::string& line, std::string_view utf8);

// A text or memo value as a cell holds it: with a leading apostrophe when it begins with a
// character a spreadsheet would read as a formula, or with an apostrophe.
std::string guardedText(std::string text);
// A text or memo cell as it is stored: without the first apostrophe, which guardedText adds.
std::string_view unguardedText(std::string_view cell);

// The export form of a stored non-memo field, in UTF-8 (a text guarded).
std::string exportFieldText(const table::FieldDef& f, std::string_view stored);
// The export form of a memo text (guarded): soft line breaks (0x8D 0x0A, where the editor wrapped a line)
// joined with a blank, hard ones kept as CR LF.
std::string exportMemoText(std::string_view cp437);

// UTF-8 to code page 437, strictly; Invalid saying why ("byte 0xE9 at character 4 is not UTF-8",
// "\"€\" has no code page 437 form") when it cannot be converted. A leading byte order mark is the
// caller's to remove.
table::Status strictCp437(std::string_view utf8, std::string* out);

// A memo text from CSV (already code page 437): every line break (CR LF, LF, a lone CR) becomes the
// CR LF the memo editor stores.
std::string memoLineBreaks(std::string_view text);

}  // namespace kv::freeform
