// The software and hardware type code tables: twin browses and edit screens that differ only in
// their table, names and texts. A type code is stored as typed (lookups compare it in capitals)
// and cannot be deleted while a software (hardware) record still uses it.
#include "maint/type_codes.h"

#include "maint/lookup_screen.h"
#include "maint/messages.h"
#include "store/file_access.h"
#include "table/field.h"

namespace kv::maint {

using values::Value;

namespace {

struct TypeTable {
  lookup::CodeTable codes;  // the table, its browse and edit screen names; codeField its code
  const char* formTitle;
  const char* codeHelp;
  const char* users;  // the table whose records use the codes, and its code field
  const char* usersField;
  const char* usersTitle;
};

const TypeTable kSoftwareTypes = {
    {"TYPES", "ETYPES", "types", "types01", "MTYPE", "Software Type File", "SWTABLE.HLP", {}},
    "Software Type Code Table Maintenance",
    "PTYPE.HLP",
    "softwre",
    "PTYPE",
    "Software Records File"};
const TypeTable kHardwareTypes = {
    {"HTYPE", "EHTYPE", "htype", "htype01", "HTYPE", "Hardware Type File", "HWTABLE.HLP", {}},
    "Hardware Type Code Table Maintenance",
    "DTYPE.HLP",
    "hardwre",
    "DTYPE",
    "Hardware Records File"};

// The two fields; the field pick marks them on the window's left border.
Form buildTypeForm(const TypeTable& t) {
  Form form{
      .style = 1,
      .top = 6,
      .left = 10,
      .bottom = 13,
      .right = 70,
      .lineRows = {8},
      .lineLeft = '\xC3',
      .lineRight = '\xB4',
      .labels = {{7, 22, t.formTitle}, {9, 12, "Type Code......"}, {11, 12, "Description...."}},
      .fields = {dataField(t.codes.codeField, 9, 29, "", "Enter type of hardware or software", t.codeHelp),
                 dataField("TDESC", 11, 29, "", "Enter brief description for type", "TDESC.HLP")},
  };
  for (FormField& f : form.fields) f.markCol = 9;
  return form;
}

const Form& typeForm(const TypeTable& t) {
  static const Form software = buildTypeForm(kSoftwareTypes), hardware = buildTypeForm(kHardwareTypes);
  return &t == &kSoftwareTypes ? software : hardware;
}

bool editType(const TypeTable& t, EditMode mode, const std::optional<std::string>& code) {
  return lookup::runEdit(t.codes, typeForm(t), mode, code) != EditOutcome::NotShown;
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
  store::ZOF(t.codes.table);
  return used;
}

// The delete request of a type browse: refused ("records ... need to be deleted first") while
// the code is in use.
bool deleteType(const TypeTable& t) {
  table::WorkArea* types = store::area(t.codes.table);
  if (!types) return true;
  const Value code = types->value(t.codes.codeField);
  const std::string key = table::upperAscii(code.isText() ? code.text() : std::string());
  if (codeInUse(t, key)) {
    ZERRMESS(message::DeleteRecordsFirst, t.usersTitle);
    return false;
  }
  (void)store::ZDELETE();
  return true;
}

void browseTypes(const TypeTable& t) {
  lookup::runBrowse(
      t.codes, [&t](EditMode mode) { return editType(t, mode, std::nullopt); }, [&t] { return deleteType(t); });
}

}  // namespace

void TYPES() { browseTypes(kSoftwareTypes); }
void HTYPE() { browseTypes(kHardwareTypes); }

bool ETYPES(EditMode mode, const std::optional<std::string>& code) { return editType(kSoftwareTypes, mode, code); }
bool EHTYPE(EditMode mode, const std::optional<std::string>& code) { return editType(kHardwareTypes, mode, code); }

}  // namespace kv::maint
