// The system file: the browse of all systems (SYSTEM) and the screen that adds or changes one
// (ESYSTEM). A system leads to its software and hardware records: a new system's software and
// hardware browses open right after it is written, the change screen reaches them through two
// positions of its field pick, a renamed system takes its records along, and a system that
// still owns records cannot be deleted.
//
// Locks: the change screen locks the system record before the user edits it and keeps the lock
// until the record is written or the change is cancelled, also while the user works in the
// system's software or hardware screens, so no other station changes the system meanwhile.
#include "maint/system.h"

#include "maint/hardware.h"
#include "maint/software.h"

#include <cstdint>
#include <string>
#include <vector>

#include "browse/browse.h"
#include "maint/edit_support.h"
#include "maint/form_draw.h"
#include "maint/messages.h"
#include "maint/system_form.h"
#include "screen/field_number.h"
#include "screen/window.h"
#include "store/file_access.h"
#include "table/field.h"

namespace kv::maint {

namespace {

using values::Value;

const std::vector<std::string> kAllSystemIndexes = {"system01", "system02", "system03"};

// The index file that gives the browse the order whose key it showed last.
std::string systemIndexFor(const std::string& key) {
  if (key == "UPPER(SYS_NO)") return "system01";
  if (key == "UPPER(SYS_SER)") return "system02";
  return "system03";
}

// Opens table with index, seeks key and closes it again; true when a record carries the key.
bool hasDependents(const char* tableName, const char* index, const std::string& key) {
  store::ZOF(tableName, {index});
  table::WorkArea* a = store::area(table::upperAscii(tableName));
  bool found = false;
  if (a && a->order() > 0) {
    const table::Status s = a->seek(key);
    if (s) {
      found = a->found();
    } else {
      store::reportFailure(s);
    }
  }
  store::ZCSFILES(tableName);
  return found;
}

// Gives every record of table that carries the old system number the new one, with both its
// index files open so that both stay right.
void renameIn(const char* tableName, const std::vector<std::string>& indexes, const std::string& oldKey,
              const Value& newNumber) {
  store::ZOF(tableName, indexes);
  if (table::WorkArea* a = store::area(table::upperAscii(tableName)))
    store::ZGLOBAL(*a, oldKey, {{"sys_no", newNumber}});
  store::ZCSFILES(tableName);
}

// The system table (opened by the screen); nullptr when it is not open. Every call below names
// it, so the tables the nested screens select in between do not matter.
table::WorkArea* systemTable() { return store::area("SYSTEM"); }

// Selects the system table for the browse, which works on the selected one, and returns it.
table::WorkArea* selectSystem() {
  store::ZOF("system");
  return systemTable();
}

void deleteSystem() {
  table::WorkArea* sys = systemTable();
  if (!sys || sys->eof()) return;
  // Another station may have renamed the system since the browse read it.
  if (!sys->dirty()) (void)sys->reread();
  const std::string key = table::upperAscii(sys->value("sys_no").text());
  if (hasDependents("softwre", "softwre0", key)) {
    ZERRMESS(message::DeleteRecordsFirst, "Software");
    return;
  }
  if (hasDependents("hardwre", "hardwre0", key)) {
    ZERRMESS(message::DeleteRecordsFirst, "Hardware");
    return;
  }
  (void)store::ZDELETE(*sys);
}

}  // namespace

void SYSTEM() {
  store::OwnerScope owner("SYSTEM");
  store::ZOF("system", {"system01"});
  if (!store::area("SYSTEM")) return;  // the failure was shown
  int level = 0;
  for (;;) {
    table::WorkArea* sys = selectSystem();
    if (!sys) break;
    const int code = browse::ZBROWSE(level, "System File", "AED", 8, 6, 3, "", Value(std::string()), "SYSTEM.HLP");
    sys = systemTable();
    if (!sys) break;
    const std::string key = activeIndexKey(*sys);
    if (code == browse::code::Leave) break;
    if (code == browse::code::Add || code == browse::code::Change) {
      ESYSTEM(editModeFor(code));
    } else if (code == browse::code::Delete) {
      deleteSystem();
    } else {
      continue;
    }
    restoreOrder("system", {systemIndexFor(key)});
  }
}

bool ESYSTEM(EditMode mode) {
  store::OwnerScope owner("ESYSTEM");
  FieldNumberScope fieldNumber(1);

  store::ZOF("system", {"system01"});
  table::WorkArea* sys = store::area("SYSTEM");
  if (!sys) return false;
  if (mode == EditMode::Change && !lockForEdit(*sys)) return false;
  FormSession s(systemForm(), mode, "system");
  KeyBarScope keyBar(s.walks());  // adding walks every field, changing picks them
  loadSession(s, *sys);
  drawForm(s, false);
  screen::setFieldNumber(1);

  if (runFields(s) != 'A') {
    releaseRecord(s);
    screen::ZREVWINDOW(s.window);
    return true;
  }
  if (!s.adding()) {
    const Value* before = s.asRead.find("sys_no");
    const std::string oldKey = before && before->isText() ? table::upperAscii(before->text()) : std::string();
    if (oldKey != systemKey(s.edit)) {
      // The system's hardware and software records follow its new number.
      const Value newNumber = *s.edit.find("sys_no");
      renameIn("hardwre", {"hardwre0", "hardwre1"}, oldKey, newNumber);
      renameIn("softwre", {"softwre0", "softwre1"}, oldKey, newNumber);
    }
  }
  if (writeRecord(s, kAllSystemIndexes) && s.adding()) {
    // The user goes on with the new system's software, then its hardware.
    const std::string limit = systemKey(s.edit);
    screen::ZFIXCOLOR(s.window);
    SOFTWRE(limit);
    HARDWRE(limit);
    if ((sys = systemTable())) (void)sys->goTo(s.rec);
    drawForm(s, true);
  }
  screen::ZREVWINDOW(s.window);
  return true;
}

}  // namespace kv::maint
