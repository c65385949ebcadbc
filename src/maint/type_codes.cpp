// The software and hardware type code tables: twin browses and edit screens that differ only in
// their table, names and texts. A type code is stored as typed (lookups compare it in capitals)
// and cannot be deleted while a software (hardware) record still uses it.
#include "maint/edit_support.h"
#include "maint/form_draw.h"
#include "maint/lookup_screen.h"
#include "maint/lookup_tables.h"
#include "maint/messages.h"
#include "screen/draw.h"
#include "screen/edit_copies.h"
#include "screen/field_editor.h"
#include "screen/field_number.h"
#include "screen/form_keys.h"
#include "screen/window.h"
#include "store/file_access.h"
#include "table/field.h"

namespace kv::maint {

using values::Value;

namespace {

struct TypeTable {
  const char* table;
  const char* index;
  const char* code;        // the code field
  const char* browser;     // the browse procedure's name
  const char* editor;      // the edit screen's name
  const char* browseTitle;
  const char* browseHelp;
  const char* formTitle;
  const char* codeHelp;
  const char* users;       // the table whose records use the codes, and its code field
  const char* usersField;
  const char* usersTitle;
};

constexpr TypeTable kSoftwareTypes = {
    "types", "types01", "MTYPE", "TYPES", "ETYPES", "Software Type File", "SWTABLE.HLP",
    "Software Type Code Table Maintenance", "PTYPE.HLP", "softwre", "PTYPE", "Software Records File"};
constexpr TypeTable kHardwareTypes = {
    "htype", "htype01", "HTYPE", "HTYPE", "EHTYPE", "Hardware Type File", "HWTABLE.HLP",
    "Hardware Type Code Table Maintenance", "DTYPE.HLP", "hardwre", "DTYPE", "Hardware Records File"};

constexpr int kCodeRow = 9, kDescRow = 11, kValueCol = 29;

int drawForm(const TypeTable& t, const screen::EditCopies& edit) {
  const int window = screen::ZNEWWINDOW(1, 6, 10, 13, 70);
  separator(8, 10, 70, '\xC3', '\xB4');
  label(7, 22, t.formTitle);
  label(kCodeRow, 12, "Type Code......");
  label(kDescRow, 12, "Description....");
  showValue(kCodeRow, kValueCol, *edit.find(t.code));
  showValue(kDescRow, kValueCol, *edit.find("TDESC"));
  return window;
}

Value edited(int row, const Value& value, std::string_view message, std::string_view help) {
  screen::GetArgs args;
  args.row = row;
  args.col = kValueCol;
  args.value = value;
  args.message = std::string(message);
  args.helpId = std::string(help);
  return screen::ZGET(args);
}

bool editType(const TypeTable& t, int chosen, const std::optional<std::string>& code) {
  const bool insert = chosen != 2;
  store::OwnerScope owner(t.editor);
  store::ZOF(t.table, {t.index});
  table::WorkArea* area = store::area(t.table);
  if (!area) return false;
  if (!insert && !lockForEdit(*area)) return false;

  std::uint32_t rec = area->recno();
  FieldNumberScope fieldNo(1);
  KeyBarScope keyBar(insert);  // adding walks the fields; changing picks them
  screen::EditCopies edit, asRead;
  loadCopies(*area, insert, edit, insert ? nullptr : &asRead);
  if (insert) edit.set(t.code, lookup::startingCode(*area, t.code, code, *edit.find(t.code)));
  const int window = drawForm(t, edit);

  char action = 0;
  while (!action) {
    if (!insert) screen::setFieldNumber(screen::ZEDITNO({kCodeRow, kDescRow}, {9, 9}));
    const int n = screen::fieldNumber();
    if (n == 1) {
      edit.set(t.code, edited(kCodeRow, *edit.find(t.code), "Enter type of hardware or software", t.codeHelp));
      if (insert && escaped()) action = 'C';
      continue;
    }
    if (n == 2) {
      edit.set("TDESC", edited(kDescRow, *edit.find("TDESC"), "Enter brief description for type", "TDESC.HLP"));
      continue;
    }
    if (!insert) (void)area->goTo(rec);
    const char answer = endOfFields(area, insert, edit);
    if (answer == 'A' || answer == 'C') {
      action = answer;
    } else if (insert) {
      screen::setFieldNumber(1);
    }
  }

  lookup::finishEdit(*area, insert, action, rec, {t.code, "TDESC"}, edit);
  screen::ZREVWINDOW(window);
  return true;
}

// Whether a live record of the using table carries the code (compared in capitals). Reads the
// using table without moving it, in case a caller has it open.
bool codeInUse(const TypeTable& t, const std::string& code) {
  const bool wasOpen = store::ZOF(t.users);
  table::WorkArea* users = store::area(t.users);
  bool used = false;
  if (users) {
    store::showMessage(std::string("Searching for records in ") + t.usersTitle + ". Please wait...");
    const table::Status s = users->scanVisible([&](std::uint32_t, const values::FieldSource& record) {
      const std::optional<Value> v = record.field(t.usersField);
      used = v && v->isText() && table::upperAscii(v->text()) == code;
      return !used;
    });
    // A table that cannot be read is treated as using the code: nothing is deleted on a guess.
    if (!s) {
      (void)store::reportFailure(s);
      used = true;
    }
  }
  if (!wasOpen) store::ZCSFILES(t.users);
  store::ZOF(t.table);
  return used;
}

// The delete request of a type browse: refused with message 6 while the code is in use.
bool deleteType(const TypeTable& t) {
  table::WorkArea* types = store::area(t.table);
  if (!types) return true;
  const Value code = types->value(t.code);
  const std::string key = table::upperAscii(code.isText() ? code.text() : std::string());
  if (codeInUse(t, key)) {
    ZERRMESS(6, t.usersTitle);
    return false;
  }
  (void)store::ZDELETE();
  return true;
}

void browseTypes(const TypeTable& t) {
  lookup::runBrowse({t.browser, t.table, t.index, t.browseTitle, t.browseHelp,
                     [&t](int chosen) { return editType(t, chosen, std::nullopt); },
                     [&t] { return deleteType(t); }});
}

}  // namespace

void TYPES() { browseTypes(kSoftwareTypes); }
void HTYPE() { browseTypes(kHardwareTypes); }

bool ETYPES(int chosen, const std::optional<std::string>& code) { return editType(kSoftwareTypes, chosen, code); }
bool EHTYPE(int chosen, const std::optional<std::string>& code) { return editType(kHardwareTypes, chosen, code); }

}  // namespace kv::maint
