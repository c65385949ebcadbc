#include "maint/lookup_screen.h"

#include "browse/browse.h"
#include "maint/edit_support.h"
#include "screen/draw.h"
#include "screen/edit_copies.h"
#include "store/file_access.h"

namespace kv::maint::lookup {

using values::Value;

void runBrowse(const CodeTableBrowse& codeTable) {
  store::OwnerScope owner(codeTable.owner);
  store::ZOF(codeTable.table, {codeTable.index});
  if (!store::area(codeTable.table)) return;  // the open failed and was reported
  int level = 0;
  const Value search{std::string()};
  for (;;) {
    store::ZOF(codeTable.table);
    const int code = browse::ZBROWSE(level, codeTable.title, "AED", 8, 6, 3, "", search, codeTable.help);
    if (code == browse::code::Leave) break;
    bool restore = true;
    if (code == browse::code::Add || code == browse::code::Change) {
      codeTable.edit(code == browse::code::Add ? 1 : 2);
    } else if (code == browse::code::Delete) {
      if (codeTable.remove) {
        restore = codeTable.remove();
      } else {
        (void)store::ZDELETE();
      }
    }
    // An edit screen may have changed the order; the browse goes on in the table's own.
    if (restore) restoreOrder(codeTable.table, {codeTable.index});
  }
}

Value startingCode(const table::WorkArea& area, std::string_view field, const std::optional<std::string>& code,
                   const Value& blank) {
  if (!code) return blank;
  const int i = area.fieldIndex(field);
  const std::size_t width = i >= 0 ? static_cast<std::size_t>(area.fields()[static_cast<std::size_t>(i)].width)
                                   : code->size();
  return Value(screen::padRight(*code, width));
}

void finishEdit(table::WorkArea& area, bool insert, char action, std::uint32_t& rec,
                const std::vector<std::string>& order, const screen::EditCopies& edit) {
  if (action != 'A') {
    (void)area.goTo(rec);
    (void)area.unlockRecord();
    return;
  }
  (void)storeRecord(area, insert, rec, order, edit);
}

}  // namespace kv::maint::lookup
