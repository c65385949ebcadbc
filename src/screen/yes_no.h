// The Yes/No question that every confirmation of the program asks.
#pragma once

#include <string_view>

namespace kv::screen {

// A Yes/No question at row 15, column 5 that must be answered: Esc, PgUp and PgDn are ignored,
// so that a stray key never answers it. Every question whose Yes deletes, overwrites, erases
// or abandons something goes through here; Esc there would give the highlighted answer, and
// with "Yes" highlighted first that answer is the destructive one. yesFirst picks the answer
// highlighted at the start. The form's field number is left as it is. True for "Yes".
bool askYesNo(std::string_view title, bool yesFirst = true);

}  // namespace kv::screen
