// Pictures: "@" functions and a template, as screens, reports and TRANSFORM use them.
//
// Functions (letters after "@", up to the first blank; a further "@" inside them is ignored, so
// the field editor's "@K@!" reads as K and !):
//   K  the first typed key clears the field        !  letters become capitals
//   D  a date in the date format                   S<n> the field shows n columns and scrolls
//   Z  a zero number shows as blanks               B  a number shows left-aligned
// Template (after the functions and one blank, or the whole picture when it has no "@"):
//   9 a digit, # a digit, blank or sign, ! a capital, A N X any character, Y a logical as Y/N,
//   L a logical as T/F, "." the decimal point of a number, "," a thousands comma of a number;
//   every other character is a literal, shown as it is and skipped by the cursor.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "values/date_format.h"
#include "values/value.h"

namespace kv::values {

struct Picture {
  std::string functions;  // the letters after "@", upper-cased, without the S number
  std::string templ;      // the template after the functions (or the whole picture)
  int scrollWidth = 0;    // S<n>: columns shown; 0 when not scrolling
  bool has(char function) const { return functions.find(function) != std::string::npos; }
};

// Splits a picture text into functions, scroll width and template; never fails.
Picture parsePicture(std::string_view picture);

// The value shown through the picture (TRANSFORM). A text without template shows as it is
// (capitals under "!"); with a template each position shows the text's character at that
// position (literals shown instead). A number fills the digit positions right-aligned with the
// literals kept, asterisks in every digit position when it does not fit; without a template it
// shows as STR() does. A date shows in the date format (blanks when blank); a logical as Y/N under
// "Y", T/F otherwise. An "@S" picture still yields the whole text: cutting it is the caller's.
std::string formatValue(const Value& value, std::string_view picture, const DateSettings& dates);
std::string formatValue(const Value& value, const Picture& picture, const DateSettings& dates);
// As formatValue, but a number that does not fit the template's digit positions gets as many
// more in front of the first one as it needs (a comma before each further group of three when
// the template groups its digits), where formatValue shows asterisks: for a total or a page
// number, whose value is the whole point of the line.
std::string formatWidened(const Value& value, std::string_view picture, const DateSettings& dates);

// ---- Editing under a picture (the field editor) ----

// One character per position of formatValue's text for this value: a slot letter (9 # ! A N X Y
// L) where the user may type, any other character a literal that is shown and skipped.
std::string editTemplate(const Value& like, const Picture& picture, const DateSettings& dates);
// True when the template character is a position that takes typed input.
bool isEditSlot(char templateChar);
// What a typed character becomes at a slot: capitals under "!" (or when upper is true, the "!"
// function), digits only under "9", digit/blank/sign under "#", Y/N under "Y", T/F under "L";
// nullopt when the slot refuses the character (or the position is a literal).
std::optional<char> acceptTyped(char templateChar, char typed, bool upper);
// The edited text taken back as a value of like's type: a text keeps like's width (capitals
// under "!"); a number parses the typed digits, sign and point (like unchanged when the text shows
// an overflow of asterisks); a date parses in the date format, nil when it is impossible; a
// logical is true for Y or T; with a nil like the text comes back as it is.
Value valueFromText(std::string_view shown, const Value& like, std::string_view picture, const DateSettings& dates);

}  // namespace kv::values
