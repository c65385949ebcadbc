// The maintenance form model: one description of an edit screen's form and one field loop that
// every maintenance screen (systems, software and hardware records, code tables) runs over it.
//
// A Form is data:
//   - its window (border style and rectangle), the lines across it and its labels (the title is
//     a label too), drawn in the frame and message colours;
//   - its fields, numbered 1..n in the order of `fields` (Kind::Shown ones are drawn but not
//     numbered). A field names the table field it edits (lower case) and gives the value
//     position, the field-pick marker, the picture, the prompt shown on the message line, the
//     help id for F1 and an optional validation for the field editor. A field may instead pick
//     its letter from a list (Kind::Pick), edit a memo in a text window (Kind::Memo) or lead to
//     another screen (Kind::Screen). After an edit a field may look its code up in a code table
//     (FormField::lookup) and run a check of its own (FormField::check), such as the refusal of
//     a code another record has (codeTaken). A text under a scrolling picture ("@S<n>") shows
//     its first n characters outside the edit, as the field editor leaves it.
//   - whether a change picks its fields (the field pick, key bar hidden) or walks them in order
//     like an add (key bar shown), and a check that runs before the "Action" question.
//
// A FormSession is one run of an edit screen over a Form: the mode (EditMode, edit_mode.h), the
// table being edited, the edit copies (M + field) and copies as read (O + field), the record and
// the window. The editor procedure opens and locks its record (lockForEdit, edit_support.h),
// loads the session (loadSession), draws it (drawForm, form_draw.h), runs runFields and then
// writes the record on 'A' (writeRecord) or releases it (releaseRecord); editRecord is that
// whole run for a screen that needs nothing between the steps but the start of a new record.
// The field editor's arguments of a field come from getArgs only.
//
// Field numbers move as the field editor leaves them (ZGET); the loop ends with 'A' (write) or
// 'C' (cancel). Walking, Esc on field 1 cancels; "Re-Try" starts again at field 1 when walking
// and at the field pick when picking.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "maint/edit_mode.h"
#include "screen/edit_copies.h"
#include "screen/field_editor.h"
#include "screen/pick_list.h"
#include "table/work_area.h"
#include "values/value.h"

namespace kv::maint {

struct FormSession;

// A code table that a field's code is looked up in after it was edited; a code that is not on
// file may be added there on the spot through the code table's edit screen. The chosen code is
// fitted to the edited field's width (the field editor edits within the value's width).
struct FormLookup {
  std::string table, index;  // the code table and its index file
  std::string title;         // the list's title
  std::string help;          // help id while the list waits
  std::string codeField;     // the code table's field that a chosen record gives
  bool capitals = false;     // the chosen code is stored in capitals
  // The code table's edit screen, run to add the typed code.
  bool (*addCode)(EditMode mode, const std::optional<std::string>& code) = nullptr;
  // Fields of the chosen record copied into the edit copies of the same name (shown where the
  // form has them, and written with the record).
  std::vector<std::string> copies{};
  // The lookup of a form that stays in its field pick (System Parameters) rather than one that
  // always shows the list: a code found without doubt is taken without the list, and an empty
  // list does not start an add. Esc in the list leaves a blank or exactly found code as it is in
  // a change too; a code not on file is offered for adding over the form as it stands (not
  // dimmed), and afterwards the field pick waits with the keys typed ahead dropped instead of
  // taking the field again.
  bool silent = false;
};

// A letter chosen from a list instead of typed.
struct FormPick {
  std::string title;
  std::vector<screen::PickItem> items;  // each begins with the letter it stores
  int top = 0, left = 0;                // the list window's corner
  std::string help;
};

struct FormField {
  enum class Kind { Edit, Shown, Pick, Memo, Screen };
  std::string name;              // the table field (lower case); "" for a Screen position
  int row = 0, col = 0;          // where the value is edited and shown
  int markRow = 0, markCol = 0;  // the field pick's marker
  std::string picture;           // edited with it; numbers and dates are also shown through it
  std::string prompt;            // the message line while the field is edited
  std::string help;
  Kind kind = Kind::Edit;
  std::string shows;  // shown instead of a value (a memo, a position leading to another screen)
  std::function<bool(const values::Value&)> validation;  // for the field editor; true accepts
  std::optional<FormLookup> lookup;
  std::optional<FormPick> pick;
  // After the field was edited and not left with Esc on field 1 (field number n).
  std::function<void(FormSession&, int n)> check;
  // Kind::Screen: runs the other screen for the record whose edit copies are given.
  std::function<void(const screen::EditCopies&)> open;
};

struct FormLabel {
  int row, col;
  std::string text;
};

struct Form {
  int style = 2;  // the window's border style
  int top = 0, left = 0, bottom = 0, right = 0;
  std::vector<int> lineRows{};                 // lines across the window from left to right
  char lineLeft = '\xC7', lineRight = '\xB6';  // where the lines meet the frame
  std::vector<FormLabel> labels{};
  std::vector<FormField> fields{};
  bool picksInChange = true;  // false: a change walks the fields as an add does
  // Before the "Action" question: 0 asks it, 'C' cancels, 'R' goes on with the loop (the check
  // sets the field number).
  std::function<char(FormSession&)> beforeAction{};
};

// One run of an edit screen. The table is selected again by name after every other screen (a
// lookup or a nested browse selects its own table).
struct FormSession {
  FormSession(const Form& f, EditMode m, std::string tableName) : form(f), mode(m), table(std::move(tableName)) {}
  const Form& form;
  EditMode mode;
  std::string table;
  screen::EditCopies edit, asRead;
  std::uint32_t rec = 0;  // the record changed, or the record current when adding
  int window = 0;

  bool adding() const { return mode == EditMode::Add; }
  // Whether the fields are walked in order (key bar shown) rather than picked.
  bool walks() const { return adding() || !form.picksInChange; }
};

// A field of the table edited at row, col, with the field pick's marker three columns before
// the value (the caller moves it where a form puts it elsewhere).
FormField dataField(std::string name, int row, int col, std::string picture, std::string prompt, std::string help);

// The numbered fields (every kind but Shown), field n at [n - 1].
std::vector<const FormField*> numberedFields(const Form& form);

// The fields a record is written from, in order: every field that names one, then the fields
// its lookups copy that the form does not edit.
std::vector<std::string> writeOrder(const Form& form);

// The field editor's arguments for field f with its edit copy.
screen::GetArgs getArgs(const FormField& f, const screen::EditCopies& edit);

// The session's table selected; nullptr when it is not open.
table::WorkArea* selectTable(const FormSession& s);

// A text for area's field fitted to the field's width (cut or padded with blanks), as the field
// editor edits within the value's width; as it is when the area has no such field.
values::Value fittedText(const table::WorkArea& area, std::string_view field, std::string_view text);

// Whether a record of the session's table other than the one being changed has the edit copy
// of field as its key in the table's active order (compared in capitals). The record pointer
// goes back to the session's record.
bool codeTaken(const FormSession& s, std::string_view field);

// Remembers the current record of area and fills the copies from it: blanks when adding,
// otherwise the record into the edit copies and the copies as read.
void loadSession(FormSession& s, const table::WorkArea& area);

// The field loop, from the current field number; 'A' (write) or 'C' (cancel).
char runFields(FormSession& s);

// The end of a change that is not written: back to the record and its lock released.
void releaseRecord(const FormSession& s);

// Accept's write: appends (adding) or relocks the record and writes it from the edit copies
// (storeRecord). With indexes, every index file of the table is opened for it (the first gives
// the order) and closed afterwards; when they cannot be opened nothing is written and the
// record's lock is given up, as a record written without every index would be missing from an
// order. Without, the index files the table has open are kept. false when nothing was written
// (shown to the user).
bool writeRecord(FormSession& s, const std::vector<std::string>& indexes);

// How an edit screen ended.
enum class [[nodiscard]] EditOutcome{NotShown, NotWritten, Written};

// An edit screen over the current record of table, which the caller opened with the index files
// it writes with: selects the table; when changing, locks the record (lockForEdit), which stays
// locked across every screen its fields lead to until it is written or released; loads the
// session, lets start give a new record what it begins with, draws the form, runs the fields,
// writes the record on 'A' (writeRecord with the open index files) or releases it, and closes
// the window. The field number (from 1) and the key bar (shown when walking) are the caller's
// again afterwards. NotShown when the table is not open or the record could not be locked.
EditOutcome editRecord(const Form& form, EditMode mode, const std::string& table,
                       const std::function<void(FormSession&, const table::WorkArea&)>& start = {});

}  // namespace kv::maint
