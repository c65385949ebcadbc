#include "maint/edit_support.h"

#include "screen/draw.h"
#include "screen/edit_copies.h"
#include "screen/field_number.h"
#include "screen/form_keys.h"
#include "screen/message_box.h"
#include "screen/pick_list.h"
#include "screen/runtime.h"
#include "screen/settings.h"
#include "store/file_access.h"
#include "table/field.h"

namespace kv::maint {

using values::Value;

void loadCopies(const table::WorkArea& area, bool blank, screen::EditCopies& edit, screen::EditCopies* asRead) {
  for (const table::FieldDef& f : area.fields()) {
    // A new record starts from the values a blank record holds, so every copy has the field's
    // type and width (the field editor edits within that width).
    Value v = table::blankValue(f);
    if (!blank) {
      Value stored;
      if (const table::Status s = area.get(f.name, &stored); !s) {
        // Edited as blank but marked, so that saving the rest of the record keeps what is stored.
        edit.markUnread(f.name);
        if (asRead) asRead->markUnread(f.name);
        screen::ZDIALOGBOX(table::upperAscii(f.name) + " cannot be read: " + s.message() +
                           ". It is kept as stored unless a new value is typed.");
      } else if (!stored.isNil()) {
        v = std::move(stored);
      }
    }
    if (asRead) asRead->set(f.name, v);
    edit.set(f.name, std::move(v));
  }
}

screen::RecordView recordView(const table::WorkArea& area) {
  screen::RecordView view;
  for (const table::FieldDef& f : area.fields()) {
    if (f.type == 'M') {
      view.hasMemo = true;
      continue;
    }
    view.fields.emplace_back(table::upperAscii(f.name), area.value(f.name));
  }
  return view;
}

bool writeCopies(table::WorkArea& area, const std::vector<std::string>& order, const screen::EditCopies& edit) {
  for (const std::string& name : order) {
    const Value* v = edit.find(name);
    if (!v) continue;
    const int field = area.fieldIndex(name);
    if (field >= 0 && edit.isUnread(name) && *v == table::blankValue(area.fields()[static_cast<std::size_t>(field)]))
      continue;  // nothing typed over a value that could not be read: the stored one stays
    const table::Status s = area.put(name, *v);
    if (!s) {
      (void)area.reread();  // drop the half-filled buffer; the record on file stays whole
      return store::reportFailure(s);
    }
  }
  const table::Status s = area.write();
  if (!s) {
    (void)area.reread();
    return store::reportFailure(s);
  }
  return true;
}

bool lockForEdit(table::WorkArea& area) {
  if (area.eof() || !store::ZRL(area, 10)) return false;
  // The lock read the record again: the browse may still show one deleted since. Edited and
  // written back it would stay deleted, and the user's changes would be lost unnoticed.
  if (area.deleted()) {
    screen::ZDIALOGBOX("Already deleted by another workstation");
    (void)area.unlockRecord();
    return false;
  }
  return true;
}

bool storeRecord(table::WorkArea& area, bool insert, std::uint32_t& rec, const std::vector<std::string>& order,
                 const screen::EditCopies& edit) {
  bool written = false;
  if (insert) {
    // The new record goes into the table with its values in one write, never as a blank record
    // that a stop before its values would leave behind (one that could not be put in every
    // index is left marked deleted by the append).
    table::FieldValues values;
    for (const std::string& name : order)
      if (const Value* v = edit.find(name)) values.emplace_back(name, *v);
    written = store::ZAPPEND(area, values);
  } else {
    // A move that fails (a read error, the file server lost) fails the change, and the user is
    // told that it was not stored instead of the form closing as if it had been.
    const table::Status moved = area.goTo(rec);
    if (!moved) store::reportFailure(area.notStored(moved));
    written = moved.isOk() && store::ZRL(area) && writeCopies(area, order, edit);
  }
  (void)area.unlockRecord();
  if (written) rec = area.recno();
  return written;
}

char askAction(std::vector<screen::PickItem> items) {
  screen::PopArgs args;
  args.items = std::move(items);
  args.top = 15;
  args.left = 5;
  args.title = "Action";
  args.current = Value(std::string("R"));
  args.escapable = false;
  args.width = 1;
  const Value answer = screen::ZPOP(args);
  const std::string text = answer.isText() ? answer.text() : std::string();
  return text.empty() ? 'R' : text[0];
}

char askAction() { return askAction({"Accept", "Re-Try", "Cancel"}); }

char endOfFields(const table::WorkArea* area, bool insert, const screen::EditCopies& edit) {
  if (!insert && (!area || !screen::ZCHANGED(edit, recordView(*area)))) return 'C';
  return askAction();
}

bool escaped() { return screen::console().lastKey() == screen::rt().settings.number(screen::slot::CancelKey); }

std::string activeIndexKey(const table::WorkArea& area) {
  if (area.order() <= 0 || static_cast<std::size_t>(area.order()) > area.indexCount()) return "";
  return table::upperAscii(area.index(static_cast<std::size_t>(area.order() - 1)).expression());
}

void restoreOrder(std::string_view table, const std::vector<std::string>& indexes) {
  store::ZOF(table);
  table::WorkArea* a = store::currentArea();
  if (!a) return;
  const std::uint32_t rec = a->recno();
  const bool atEnd = a->eof();
  store::ZSETINDEX(*a, indexes);
  if (atEnd) {
    (void)a->goTo(0);  // stays beyond the last record
  } else {
    (void)a->goTo(rec);
  }
}

KeyBarScope::KeyBarScope(bool show) : previous_(screen::ZBKEY()) { screen::ZBKEY(show); }
KeyBarScope::~KeyBarScope() { screen::ZBKEY(previous_); }

MemoFlagScope::MemoFlagScope() : previous_(screen::rt().editor.memoFlag) { screen::rt().editor.memoFlag = false; }
MemoFlagScope::~MemoFlagScope() { screen::rt().editor.memoFlag = previous_; }

FieldNumberScope::FieldNumberScope(int start) : previous_(screen::rt().editor.fieldNo) {
  screen::setFieldNumber(start);
}
FieldNumberScope::~FieldNumberScope() { screen::rt().editor.fieldNo = previous_; }

}  // namespace kv::maint
