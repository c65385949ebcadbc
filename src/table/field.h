// Field descriptors of a table and the conversion between Values and the fixed-width text a
// record holds for each field.
//
// C  text, filled with blanks on the right, cut at the width.
// N  right-aligned decimal text (width counts sign, digits and point); a value that does not fit
//    is written as asterisks, which read back as 0; blanks read as 0.
// D  YYYYMMDD, or 8 blanks for the blank date; anything unreadable reads as the blank date.
// L  T or F; blank and '?' read as false (so do Y/N in small or capital letters: Y/T true).
// M  the number of the memo's first block in the memo file, right-aligned in 10 characters;
//    blanks when the record has no memo text. The text itself lives in the memo file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "table/status.h"
#include "values/text_case.h"
#include "values/value.h"

namespace kv::table {

struct FieldDef {
  std::string name;  // up to 10 characters; stored and compared in capitals
  char type = 'C';   // C, N, D, L or M
  int width = 1;
  int decimals = 0;

  bool operator==(const FieldDef&) const = default;
  // Digits before the point plus sign: width - (decimals + 1) with decimals, else width.
  int integerWidth() const { return decimals > 0 ? width - (decimals + 1) : width; }
};

using FieldList = std::vector<FieldDef>;

// A field definition with fixed widths filled in (D 8, L 1, M 10) and the name in capitals;
// invalid when the name is empty, too long or not made of letters, digits and '_', the type is
// unknown, or width/decimals are out of range (C 1-254, N 1-20 with decimals below width-1).
Status normalizeField(FieldDef* field);

// Whether values of old field carry over into new field when a structure changes or records
// are appended from another table: same type, and for N the integer width does not shrink
// (N 9,2 -> N 7,2 does not carry, N 6,2 -> N 7,2 does). Names are matched by the caller.
bool carriesOver(const FieldDef& from, const FieldDef& to);

// Index of the field named name (any letter case) in fields, or -1.
int findField(const FieldList& fields, std::string_view name);

// The stored text of value in field (not for M fields: their text is a block number).
// Text values are cut or padded; numbers rounded to the decimals; other types convert to the
// field type as best they can (a text into an N field is parsed, nil stores a blank).
std::string encodeField(const FieldDef& field, const values::Value& value);

// The value of a field's stored text (not for M fields).
values::Value decodeField(const FieldDef& field, std::string_view stored);

// The blank value of a field: "" padded to width for C, 0 for N, blank date, false, "" for M.
values::Value blankValue(const FieldDef& field);

// Capitals of ASCII letters; other bytes unchanged (values/text_case.h).
using values::upperAscii;

}  // namespace kv::table
