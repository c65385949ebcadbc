// What every maintenance screen shares: loading the edit copies (M + field) and the copies as
// read (O + field) from a record, the view of a record that the change test compares, writing a
// record back from its edit copies, the "Action" questions and the end of the field loop,
// Accept's append-or-relock write, whether Esc ended a field, the key-bar state kept for the
// screen's lifetime and the browse order restored after an action.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/edit_copies.h"
#include "screen/pick_list.h"
#include "table/work_area.h"

namespace kv::maint {

// Every field of the area, memo fields included, into the edit copies (and the copies as read
// when given) from the current record; with blank, the empty values of a new record instead.
// A field that cannot be read (a damaged memo) is said so in a message box naming the file,
// gets a blank copy and is marked unread in both copies.
void loadCopies(const table::WorkArea& area, bool blank, screen::EditCopies& edit,
                screen::EditCopies* asRead = nullptr);

// The current record as the change test sees it.
screen::RecordView recordView(const table::WorkArea& area);

// Gives the current record the edit copies of the fields in order and stores it; false (the
// failure shown) when a write fails. A field marked unread whose copy is still blank is left
// as stored. The caller holds the record lock.
bool writeCopies(table::WorkArea& area, const std::vector<std::string>& order, const screen::EditCopies& edit);

// The start of a change: locks the area's current record (ZRL(area, 10)) and refuses a record that another
// station deleted since the browse showed it ("Already deleted by another workstation"). false,
// with the lock given up, when the record cannot be edited.
bool lockForEdit(table::WorkArea& area);

// Accept's write: appends a record holding the edit copies in order, which appears in the table
// with its values in one write (insert), or goes back to rec, locks it and gives it the edit
// copies; then releases the lock; rec becomes the record written. false, rec kept, when the
// append, the lock or the write failed (shown to the user; a new record that could not be put in
// every index is marked deleted). The caller chose the table's index files.
bool storeRecord(table::WorkArea& area, bool insert, std::uint32_t& rec, const std::vector<std::string>& order,
                 const screen::EditCopies& edit);

// An "Action" pick list at row 15, column 5 with the entry beginning "R" highlighted first, Esc
// not allowed. Returns the first letter of the chosen entry ('R' when the list gave none).
char askAction(std::vector<screen::PickItem> items);

// The "Action" question: "Accept", "Re-Try", "Cancel". Returns 'A', 'R' or 'C'.
char askAction();

// The end of an edit screen's field loop. A change (insert false) ends as 'C' without a question
// when its edit copies still match the record (area, on the record being edited) or when its
// table is not open (area nullptr); otherwise the "Action" question's answer 'A', 'R' or 'C'.
char endOfFields(const table::WorkArea* area, bool insert, const screen::EditCopies& edit);

// Whether the cancel key (Esc) ended the field or list just left.
bool escaped();

// The controlling index's key expression of the area in capitals, "" in natural order.
std::string activeIndexKey(const table::WorkArea& area);

// After an add, change or delete: selects the table, closes its index files and opens these
// (the first gives the order), and goes back to the record that was current.
void restoreOrder(std::string_view table, const std::vector<std::string>& indexes);

// Keeps the key-bar state of the screen's caller and puts it back at the end of the scope.
class KeyBarScope {
 public:
  explicit KeyBarScope(bool show);
  ~KeyBarScope();
  KeyBarScope(const KeyBarScope&) = delete;
  KeyBarScope& operator=(const KeyBarScope&) = delete;

 private:
  bool previous_;
};

// Declares MEMOFLAG false for the lifetime of an edit screen and puts back the caller's.
class MemoFlagScope {
 public:
  MemoFlagScope();
  ~MemoFlagScope();
  MemoFlagScope(const MemoFlagScope&) = delete;
  MemoFlagScope& operator=(const MemoFlagScope&) = delete;

 private:
  std::optional<bool> previous_;
};

// Declares the field number for an edit screen and puts back the caller's at the end.
class FieldNumberScope {
 public:
  explicit FieldNumberScope(int start = 1);
  ~FieldNumberScope();
  FieldNumberScope(const FieldNumberScope&) = delete;
  FieldNumberScope& operator=(const FieldNumberScope&) = delete;

 private:
  std::optional<int> previous_;
};

}  // namespace kv::maint
