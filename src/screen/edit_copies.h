// Edit copies of a record (the M and O memory variables) and ZCHANGED, which compares them with
// the record.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "values/value.h"

namespace kv::screen {

// A record's fields as ZCHANGED compares them: field names (upper case) with their values, the
// memo fields left out, and whether the table has a memo field.
struct RecordView {
  std::vector<std::pair<std::string, values::Value>> fields;
  bool hasMemo = false;
};
// Edit copies: values keyed by upper-case field name (MSYS_NO is copies["SYS_NO"] with prefix M).
// A field whose stored value could not be read is marked unread: its copy is only a blank
// stand-in, and writing it back would replace what is stored with that blank.
struct EditCopies {
  std::vector<std::pair<std::string, values::Value>> values;
  std::vector<std::string> unread;
  const values::Value* find(std::string_view field) const;  // nullptr when there is no copy
  void set(std::string_view field, values::Value value);    // adds or replaces the copy
  void markUnread(std::string_view field);
  bool isUnread(std::string_view field) const;
};
// ZCHANGED: whether any edit copy differs exactly from the record's field, or MEMOFLAG is set
// and the table has a memo field.
bool ZCHANGED(const EditCopies& copies, const RecordView& record);

}  // namespace kv::screen
