// What the three code-table screens (vendors, software types, hardware types) share: the
// maintenance browse loop of a one-index table, the code a new record starts with, and the end of an edit (write under the lock, or release it).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/edit_copies.h"
#include "table/work_area.h"
#include "values/value.h"

namespace kv::maint::lookup {

// One code table's maintenance browse.
struct CodeTableBrowse {
  std::string owner;  // the procedure name the tables are opened for
  std::string table, index;
  std::string title, help;
  std::function<bool(int chosen)> edit;  // the edit screen: 1 add, 2 change the current record
  // Deletes the current record; false when it refused before asking, so the browse resumes as
  // it stood (no index restore). Empty: plain deletion after the question.
  std::function<bool()> remove;
};

// Opens the table with its index and serves the browse's add, change and delete requests until
// the user leaves it; then closes what it opened.
void runBrowse(const CodeTableBrowse& codeTable);

// The code a new record starts with: the code passed by an entry form, fitted to the field's
// width (the field editor edits within the value's width); the blank code otherwise.
values::Value startingCode(const table::WorkArea& area, std::string_view field,
                           const std::optional<std::string>& code, const values::Value& blank);

// The end of an edit screen. 'A': an add appends a record, a change goes back to rec and locks
// it; the fields are written in order from the edit copies, the lock is released and rec
// becomes the record written. Otherwise: back to rec, its lock released.
void finishEdit(table::WorkArea& area, bool insert, char action, std::uint32_t& rec,
                const std::vector<std::string>& order, const screen::EditCopies& edit);

}  // namespace kv::maint::lookup
