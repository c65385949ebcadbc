#include "maint/entry_form.h"

#include "browse/browse.h"
#include "maint/edit_support.h"
#include "maint/form_draw.h"
#include "screen/draw.h"
#include "screen/field_number.h"
#include "screen/window.h"
#include "store/catalogue.h"
#include "store/file_access.h"
#include "table/field.h"

namespace kv::maint {

namespace {

using values::Value;

// The form window and its columns, the same for every entry form.
constexpr int kTop = 1, kLeft = 5, kBottom = 20, kRight = 73;
constexpr int kTitleRow = 2, kTitleCol = 29, kSeparatorRow = 3;
constexpr int kLabelCol = 7, kValueCol = 27;  // the field pick's marker stands at 24
constexpr std::size_t kSysNoWidth = 15;

// Opens a table with its index, or only selects it when some caller has it open already (its
// order is then that caller's).
void openOrSelect(const std::string& table, const std::string& index) {
  if (store::area(table)) store::ZOF(table);
  else store::ZOF(table, {index});
}

std::string indexKey(const std::string& file) {
  const store::IndexDef* def = store::findIndex(file);
  return def ? table::upperAscii(def->expression) : std::string();
}

}  // namespace

Form entryForm(std::string title) {
  Form form;
  form.style = 2;
  form.top = kTop, form.left = kLeft, form.bottom = kBottom, form.right = kRight;
  form.lineRows = {kSeparatorRow};
  form.labels = {{kTitleRow, kTitleCol, std::move(title)}};
  addEntryField(form, 4, "System ID........", "sys_no").kind = FormField::Kind::Shown;
  return form;
}

FormField& addEntryField(Form& form, int row, std::string label, std::string name, std::string picture,
                         std::string prompt, std::string help) {
  form.labels.push_back({row, kLabelCol, std::move(label)});
  form.fields.push_back(
      dataField(std::move(name), row, kValueCol, std::move(picture), std::move(prompt), std::move(help)));
  return form.fields.back();
}

void addComments(Form& form, int row) {
  FormField& f = addEntryField(form, row, "Comments.........", "comments");
  f.kind = FormField::Kind::Memo;
  f.shows = "Memo";
}

bool runEntryEditor(const EntryForm& form, EditMode mode, std::string_view limit) {
  store::OwnerScope owner(form.editor);
  FieldNumberScope fieldNo;
  MemoFlagScope memoFlag;

  openOrSelect(form.table, form.indexes.front());
  for (const FormField& f : form.form.fields)
    if (f.lookup) openOrSelect(f.lookup->table, f.lookup->index);
  FormSession s(form.form, mode, form.table);
  table::WorkArea* a = selectTable(s);
  if (!a) return false;
  if (!s.adding() && !lockForEdit(*a)) return false;
  KeyBarScope keyBar(s.walks());
  loadSession(s, *a);
  if (s.adding()) s.edit.set("sys_no", Value(screen::padRight(limit.substr(0, kSysNoWidth), kSysNoWidth)));
  drawForm(s, false);
  screen::setFieldNumber(1);

  if (runFields(s) == 'A') {
    (void)writeRecord(s, form.indexes);
  } else {
    releaseRecord(s);
  }
  screen::ZREVWINDOW(s.window);
  return true;
}

void runEntryBrowse(const EntryForm& form, std::string_view limit) {
  store::OwnerScope owner(form.browse);
  store::ZOF(form.table, {form.indexes.front()});
  for (const FormField& f : form.form.fields)
    if (f.lookup) store::ZOF(f.lookup->table, {f.lookup->index});
  store::ZOF(form.table);
  table::WorkArea* a = store::area(form.table);
  if (!a) return;
  (void)a->goTop();
  if (!limit.empty()) (void)a->seek(table::upperAscii(limit));

  const std::string usualKey = indexKey(form.indexes.front());
  int level = 0;
  const Value search{std::string()};
  for (;;) {
    store::ZOF(form.table);
    if (!store::area(form.table)) return;
    const int code = browse::ZBROWSE(level, form.browseTitle, "AED", 8, 6, 3, limit, search, form.browseHelp);
    const table::WorkArea* current = store::currentArea();
    const std::string activeKey = current ? activeIndexKey(*current) : std::string();
    if (code == browse::code::Leave) break;
    if (code == browse::code::Add || code == browse::code::Change) {
      runEntryEditor(form, editModeFor(code), limit);
    } else if (code == browse::code::Delete) {
      store::ZDELETE();
    } else {
      continue;
    }
    restoreOrder(form.table, {activeKey == usualKey ? form.indexes.front() : form.indexes.back()});
  }
}

}  // namespace kv::maint
