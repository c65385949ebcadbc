// Key selection: which index a browse searches and orders by, chosen from the "Select Key" list,
// and the first component of a compound index key.
#pragma once

#include <string>
#include <string_view>

#include "values/value.h"

namespace kv::browse {

// FUNCTION10: key selection for the current table. keyNumber 0 determines the key of the active
// index without asking; otherwise the "Select Key" list is shown. For system, softwre and hardwre
// the key number is set, the matching index file opened and searchValue emptied; other tables are
// left alone. Does nothing while key selection (ZKEYON) is off.
void FUNCTION10(std::string_view helpText, int& keyNumber, values::Value& searchValue);

// APISEL1: the first component of an index key ("UPPER(sys_no)+UPPER(prodname)" gives
// "UPPER(sys_no)"); a key without ")+" comes back whole.
std::string APISEL1(std::string_view indexKey);

}  // namespace kv::browse
