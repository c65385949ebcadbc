// What the three code-table screens (vendors, software types, hardware types) share: the
// maintenance browse loop of a one-index table and the edit screen over a code table's form,
// whose new record may start with a code an entry form found missing.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "maint/form.h"

namespace kv::maint::lookup {

// One code table: its maintenance browse and the table its edit screen edits.
struct CodeTable {
  std::string browser, editor;  // the procedure names the tables are opened for
  std::string table, index;
  std::string codeField;  // the field a new record's given code goes into
  std::string browseTitle, browseHelp;
  // Further indexes of the table that an edit keeps up to date, where other screens read the
  // table through them; the browse and the edit run in the order of index.
  std::vector<std::string> alsoKept;
};

// Opens the table with its index and serves the browse's add and change requests through edit
// and its delete requests until the user leaves it; then closes what it opened. remove deletes
// the current record and returns false when it refused before asking, so the browse resumes as
// it stood (no index restore); without it a record is deleted after the question.
void runBrowse(const CodeTable& codeTable, const std::function<bool(EditMode mode)>& edit,
               const std::function<bool()>& remove = {});

// The edit screen of a code table over its form (editRecord, with the table's index open): adds
// a record (starting with code when given, fitted to the code field's width) or changes the
// current one, which it locks first.
EditOutcome runEdit(const CodeTable& codeTable, const Form& form, EditMode mode,
                    const std::optional<std::string>& code);

}  // namespace kv::maint::lookup
