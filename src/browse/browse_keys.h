// Inside the browse engine: the active key of the browse in progress (its value for the current
// record, the range test against the limit), the key text of a search value, the searches, the
// record positions the engine goes back to, and the keyboard-buffer helpers the move routines
// use. Every routine works on br().state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "values/value.h"

namespace kv::browse {

// The active key for the current record ("" when it did not compile or does not give a text).
std::string keyValue();
// Whether the current record lies in the range: its active key begins with the limit.
bool inRange();
// Sets the active key from the active index (its first component when there is no limit and
// the key is compound) or, without an index, from the search picture entry; compiles it.
void setActiveKey();
// The width of the active key's value.
int keyWidth();
// The picture written inside a TRANS key ("TRANS(ORDER,'999')" gives "999"); "" when none.
std::string transPicture(std::string_view key);
// A search value as key text: a number through the search picture, a date as YYYYMMDD, a text
// as it is.
std::string searchKeyText(const values::Value& value);
// With an index seeks sought (a partial key finds the first key that begins with it); without,
// finds the first record from the top whose active key begins with it. True when found; the
// area then stands on it, otherwise at end of file.
bool findKey(const std::string& sought);

// The current record number, 0 at end of file; goBackTo(0) goes beyond the last record.
std::uint32_t position();
void goBackTo(std::uint32_t recno);
void goBeyondLast();

// The next waiting key without taking it (0 when none); takes it.
int waitingKey();
void takeKey();
// Drops the keys waiting in the program's type-ahead buffer.
void clearTypeAhead();
// Puts n copies of key into the type-ahead buffer (as many as fit).
void putKeys(int key, int n);
// Puts key into the buffer and reads it at once, so that it is the last key.
void makeLastKey(int key);

bool startsWith(std::string_view text, std::string_view prefix);

}  // namespace kv::browse
