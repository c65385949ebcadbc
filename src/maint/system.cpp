// The system file: the browse of all systems (SYSTEM) and the screen that adds or changes one
// (ESYSTEM). A system leads to its software and hardware records: a new system's software and
// hardware browses open right after it is written, the change screen reaches them through two
// positions of its field pick, a renamed system takes its records along, and a system that
// still owns records cannot be deleted.
//
// Locks: the change screen locks the system record before the user edits it and keeps the lock
// until the record is written or the change is cancelled, also while the user works in the
// system's software or hardware screens, so no other station changes the system meanwhile.
#include "maint/inventory.h"

#include <cstdint>
#include <string>
#include <vector>

#include "browse/browse.h"
#include "maint/edit_support.h"
#include "maint/messages.h"
#include "maint/system_form.h"
#include "platform/keys.h"
#include "screen/draw.h"
#include "screen/edit_copies.h"
#include "screen/field_editor.h"
#include "screen/field_number.h"
#include "screen/form_keys.h"
#include "screen/window.h"
#include "store/file_access.h"
#include "table/field.h"

namespace kv::maint {

namespace {

using screen::EditCopies;
using values::Value;

const std::vector<std::string> kAllSystemIndexes = {"system01", "system02", "system03"};

// The index file that gives the browse the order whose key it showed last.
std::string systemIndexFor(const std::string& key) {
  if (key == "UPPER(SYS_NO)") return "system01";
  if (key == "UPPER(SYS_SER)") return "system02";
  return "system03";
}

// The system number of the edit copies (or the record) in capitals, as the software and hardware
// records' keys hold it: the whole field width, so that a limit or a seek takes only this system
// and not others whose number begins with it.
std::string upperNumber(const EditCopies& copies) {
  const Value* v = copies.find("sys_no");
  return v && v->isText() ? table::upperAscii(v->text()) : std::string();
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
  if (table::WorkArea* a = store::area(table::upperAscii(tableName))) store::ZGLOBAL(*a, oldKey, {{"sys_no", newNumber}});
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
    ZERRMESS(6, "Software");
    return;
  }
  if (hasDependents("hardwre", "hardwre0", key)) {
    ZERRMESS(6, "Hardware");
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
      ESYSTEM(code);
    } else if (code == browse::code::Delete) {
      deleteSystem();
    } else {
      continue;
    }
    restoreOrder("system", {systemIndexFor(key)});
  }
}

bool ESYSTEM(int mode) {
  const bool insert = mode == 1;
  store::OwnerScope owner("ESYSTEM");
  FieldNumberScope fieldNumber(1);
  char action = 'A';

  store::ZOF("system", {"system01"});
  table::WorkArea* sys = store::area("SYSTEM");
  if (!sys) return false;
  if (!insert && !lockForEdit(*sys)) return false;
  std::uint32_t rec = sys->recno();
  KeyBarScope keyBar(insert);  // adding walks every field, changing picks them

  EditCopies edit, asRead;
  VSYSTEM(insert, *sys, edit, asRead);
  const int window = SSYSTEM(false, 0, edit);
  screen::setFieldNumber(1);

  const std::vector<SystemPosition>& positions = systemPositions();
  const int count = static_cast<int>(positions.size());
  std::vector<int> markRows, markCols;
  for (const SystemPosition& p : positions) {
    markRows.push_back(p.markRow);
    markCols.push_back(p.markCol);
  }
  auto changed = [&] {
    sys = systemTable();
    return sys && screen::ZCHANGED(edit, recordView(*sys));
  };

  for (;;) {
    if (!insert) screen::setFieldNumber(screen::ZEDITNO(markRows, markCols));
    const int n = screen::fieldNumber();
    if (n >= 1 && n <= count && !positions[n - 1].field.empty()) {
      const SystemPosition& p = positions[n - 1];
      screen::GetArgs args;
      args.row = p.row;
      args.col = p.col;
      if (const Value* v = edit.find(p.field)) args.value = *v;
      args.message = p.prompt;
      args.picture = p.picture;
      args.helpId = p.help;
      edit.set(p.field, screen::ZGET(args));
      if (insert && n == 1 && escaped()) {
        action = 'C';
        break;
      }
      continue;
    }
    if (n == kSoftwarePosition || n == kHardwarePosition) {
      if (!insert) {
        if (changed()) {
          ZERRMESS(2);
        } else {
          screen::ZFIXCOLOR(window);
          const std::string limit = upperNumber(edit);
          if (n == kSoftwarePosition) {
            SOFTWRE(limit);
          } else {
            HARDWRE(limit);
          }
          if ((sys = systemTable())) {
            (void)sys->goTo(rec);
            VSYSTEM(false, *sys, edit, asRead);
          }
          SSYSTEM(true, window, edit);
        }
      }
      screen::ZSETGET();
      continue;
    }
    if (!insert) sys = systemTable();
    action = endOfFields(sys, insert, edit);
    if (action == 'A' || action == 'C') break;
    if (insert) screen::setFieldNumber(1);
  }

  if (action == 'A') {
    if (!insert) {
      const Value* before = asRead.find("sys_no");
      const std::string oldKey = before && before->isText() ? table::upperAscii(before->text()) : std::string();
      if (oldKey != upperNumber(edit)) {
        // The system's hardware and software records follow its new number.
        const Value newNumber = *edit.find("sys_no");
        renameIn("hardwre", {"hardwre0", "hardwre1"}, oldKey, newNumber);
        renameIn("softwre", {"softwre0", "softwre1"}, oldKey, newNumber);
      }
    }
    if ((sys = systemTable())) {
      // Written without every index the record would be missing from an order: nothing is
      // written when they cannot be opened (the failure was shown), and the lock is given up.
      bool ready = false;
      if (store::ZSETINDEX(*sys, kAllSystemIndexes)) {
        ready = storeRecord(*sys, insert, rec, systemFieldOrder(), edit);
      } else {
        (void)sys->goTo(rec);
        (void)sys->unlockRecord();
      }
      store::ZSETINDEX(*sys, {});
      if (insert && ready) {
        // The user goes on with the new system's software, then its hardware.
        const std::string limit = upperNumber(edit);
        screen::ZFIXCOLOR(window);
        SOFTWRE(limit);
        HARDWRE(limit);
        if ((sys = systemTable())) (void)sys->goTo(rec);
        SSYSTEM(true, window, edit);
      }
    }
  } else if ((sys = systemTable())) {
    (void)sys->goTo(rec);
    (void)sys->unlockRecord();
  }
  screen::ZREVWINDOW(window);
  return true;
}

}  // namespace kv::maint
