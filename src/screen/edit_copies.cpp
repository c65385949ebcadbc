// Edit copies of a record and the test whether they differ from it (ZCHANGED).
#include "screen/edit_copies.h"
#include "screen/runtime.h"
#include "values/text_case.h"

namespace kv::screen {

const values::Value* EditCopies::find(std::string_view field) const {
  const std::string key = values::upperAscii(field);
  for (const auto& [name, value] : values)
    if (name == key) return &value;
  return nullptr;
}

void EditCopies::set(std::string_view field, values::Value value) {
  const std::string key = values::upperAscii(field);
  for (auto& [name, held] : values)
    if (name == key) {
      held = std::move(value);
      return;
    }
  values.emplace_back(key, std::move(value));
}

void EditCopies::markUnread(std::string_view field) {
  if (!isUnread(field)) unread.push_back(values::upperAscii(field));
}

bool EditCopies::isUnread(std::string_view field) const {
  const std::string key = values::upperAscii(field);
  for (const std::string& name : unread)
    if (name == key) return true;
  return false;
}

bool ZCHANGED(const EditCopies& copies, const RecordView& record) {
  // A field without a copy is passed over and never counts as changed. The names are expected in
  // upper case already, as find converts only its argument.
  for (const auto& [name, value] : record.fields) {
    const values::Value* copy = copies.find(name);
    if (copy && !(*copy == value)) return true;
  }
  // A flag that was never set counts as unchanged.
  const auto& memoFlag = rt().editor.memoFlag;
  return record.hasMemo && memoFlag.has_value() && *memoFlag;
}

}  // namespace kv::screen
