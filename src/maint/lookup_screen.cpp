/*
 * Runs a code table's browse as a loop that hands each request to an edit or delete step and then
 * comes back to the list, and runs the edit screen as a thin layer over editRecord. Both open the
 * table under their own owner name for as long as they run. The edit opens more indexes than the
 * browse may use, so the browse puts its own order back afterwards.
 */
#include "maint/lookup_screen.h"

#include "browse/browse.h"
#include "maint/edit_support.h"
#include "store/file_access.h"

namespace kv::maint::lookup {

using values::Value;

void runBrowse(const CodeTable& codeTable, const std::function<bool(EditMode mode)>& edit,
               const std::function<bool()>& remove) {
  store::OwnerScope owner(codeTable.browser);
  store::ZOF(codeTable.table, {codeTable.index});
  if (!store::area(codeTable.table)) return;  // the open failed and was reported
  int level = 0;
  const Value search{std::string()};
  for (;;) {
    // Named again on each pass, because an edit screen or its lookups may have left another table
    // selected.
    store::ZOF(codeTable.table);
    const int code = browse::ZBROWSE(level, codeTable.browseTitle, "AED", 8, 6, 3, "", search, codeTable.browseHelp);
    if (code == browse::code::Leave) break;
    // Stays true unless remove refuses; the edit's result is not looked at, so the order is
    // restored even when its record could not be locked.
    bool restore = true;
    if (code == browse::code::Add || code == browse::code::Change) {
      edit(editModeFor(code));
    } else if (code == browse::code::Delete) {
      if (remove) {
        restore = remove();
      } else {
        (void)store::ZDELETE();
      }
    }
    // An edit screen may have changed the order; the browse goes on in the table's own.
    if (restore) restoreOrder(codeTable.table, {codeTable.index});
  }
}

EditOutcome runEdit(const CodeTable& codeTable, const Form& form, EditMode mode,
                    const std::optional<std::string>& code) {
  store::OwnerScope owner(codeTable.editor);
  std::vector<std::string> indexes{codeTable.index};
  // The browse's index stays first because the first one gives the order; the others follow only
  // to be kept up to date.
  indexes.insert(indexes.end(), codeTable.alsoKept.begin(), codeTable.alsoKept.end());
  store::ZOF(codeTable.table, indexes);
  return editRecord(form, mode, codeTable.table, [&](FormSession& s, const table::WorkArea& area) {
    // A code matters only to a new record; a change keeps the code it has. In a field six wide,
    // "AB" goes in as "AB" and four blanks, leaving the field editor room to type.
    if (s.adding() && code) s.edit.set(codeTable.codeField, fittedText(area, codeTable.codeField, *code));
  });
}

}  // namespace kv::maint::lookup
