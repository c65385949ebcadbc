#include "maint/lookup_screen.h"

#include "browse/browse.h"
#include "maint/edit_support.h"
#include "maint/form_draw.h"
#include "screen/dialog.h"
#include "screen/draw.h"
#include "screen/window.h"
#include "store/file_access.h"

namespace kv::maint::lookup {

using values::Value;

namespace {

// The code a new record starts with: the code passed by an entry form, fitted to the field's
// width (the field editor edits within the value's width).
Value startingCode(const table::WorkArea& area, std::string_view field, const std::string& code) {
  const int i = area.fieldIndex(field);
  const std::size_t width = i >= 0 ? static_cast<std::size_t>(area.fields()[static_cast<std::size_t>(i)].width)
                                   : code.size();
  return Value(screen::padRight(code, width));
}

}  // namespace

void runBrowse(const CodeTable& codeTable, const std::function<bool(EditMode mode)>& edit,
               const std::function<bool()>& remove) {
  store::OwnerScope owner(codeTable.browser);
  store::ZOF(codeTable.table, {codeTable.index});
  if (!store::area(codeTable.table)) return;  // the open failed and was reported
  int level = 0;
  const Value search{std::string()};
  for (;;) {
    store::ZOF(codeTable.table);
    const int code = browse::ZBROWSE(level, codeTable.browseTitle, "AED", 8, 6, 3, "", search,
                                     codeTable.browseHelp);
    if (code == browse::code::Leave) break;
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

bool runEdit(const CodeTable& codeTable, const Form& form, EditMode mode, const std::optional<std::string>& code) {
  store::OwnerScope owner(codeTable.editor);
  store::ZOF(codeTable.table, {codeTable.index});
  table::WorkArea* area = store::area(codeTable.table);
  if (!area) return false;
  if (mode == EditMode::Change && !lockForEdit(*area)) return false;

  FieldNumberScope fieldNo(1);
  FormSession s(form, mode, codeTable.table);
  KeyBarScope keyBar(s.walks());
  loadSession(s, *area);
  if (s.adding() && code) s.edit.set(codeTable.codeField, startingCode(*area, codeTable.codeField, *code));
  drawForm(s, false);

  if (runFields(s) == 'A') {
    (void)writeRecord(s, {});
  } else {
    releaseRecord(s);
  }
  screen::ZREVWINDOW(s.window);
  return true;
}

}  // namespace kv::maint::lookup
