// The entry form that the software and hardware records share: a browse of one table (all
// records, or one system's) that serves add, change and delete, and an edit screen that walks
// the fields of a form, looks typed codes up in a code table (offering to add a missing one),
// picks a letter from a list, edits the comments in the memo editor and writes the record.
//
// A screen is described by an EntryForm table; what differs between the two screens is data
// (fields, rows, pictures, messages, help ids, lookups, index files, titles), so the steps live
// here once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/edit_copies.h"
#include "screen/pick_list.h"

namespace kv::maint {

// A code table that a field is looked up in after it was edited.
struct FormLookup {
  std::string table, index;  // the code table and its index file
  std::string title;         // the list's title
  std::string help;          // help id while the list waits
  std::string codeField;     // the code table's field that a chosen record gives
  bool capitals = false;     // the chosen code is stored in capitals
  // The code table's edit screen, called in add mode with the typed code.
  bool (*addWithCode)(int chosen, const std::optional<std::string>& code) = nullptr;
};

// A letter chosen from a list instead of typed.
struct FormPick {
  std::string title;
  std::vector<screen::PickItem> items;  // each begins with the letter it stores
  int top = 0, left = 0;                // the list window's corner
  std::string help;
};

struct FormField {
  enum class Kind { Shown, Text, Pick, Memo };
  int row = 0;
  std::string label;
  std::string field;    // the table's field (lower case)
  Kind kind = Kind::Text;
  std::string picture;  // edited and shown with it ("" none)
  std::string message;
  std::string help;
  int lookup = -1;      // index into EntryForm::lookups, or -1
  int pick = -1;        // index into EntryForm::picks, or -1
};

struct FormSession;

struct EntryForm {
  std::string browse, editor;          // procedure names (owners of the tables they open)
  std::string table;
  std::vector<std::string> indexes;    // every index file; the first is the usual order
  std::string browseTitle, browseHelp;
  std::string formTitle;
  std::vector<FormField> fields;       // in screen order; every kind but Shown is numbered 1..n
  std::vector<FormLookup> lookups;
  std::vector<FormPick> picks;
  std::vector<std::string> writeOrder;  // fields written on Accept, in this order
  // The screen's own draw and load routines (SSOFTWRE, VSOFTWRE ...), which the editor calls.
  int (*show)(FormSession& session, bool refresh) = nullptr;
  void (*load)(FormSession& session, bool insert, std::string_view limit) = nullptr;
};

// One run of the edit screen: the edit copies (M + field), the copies as read (O + field), the
// mode, the record being edited (or current when adding) and the form window.
struct FormSession {
  explicit FormSession(const EntryForm& f, bool adding) : form(f), insert(adding) {}
  const EntryForm& form;
  bool insert;
  screen::EditCopies edit, asRead;
  std::uint32_t rec = 0;
  int window = 0;  // kept between calls of the form's draw routine
};

// The browse: opens the table and its code tables, browses (limited to limit when not empty)
// and serves add and change through editor and delete after the question; after each action
// the order that was active is restored. Closes what it opened.
void runEntryBrowse(const EntryForm& form, std::string_view limit,
                    bool (*editor)(int mode, std::string_view limit));

// The edit screen: mode 1 adds, 2 changes the current record. false when the record to change
// could not be locked (the alert was shown); otherwise 1 after the record was written or the
// edit cancelled.
bool runEntryEditor(const EntryForm& form, int mode, std::string_view limit);

// Draws the form in a new window, or with refresh again in the session's window without the
// opening animation; returns the window handle.
int drawEntryForm(FormSession& session, bool refresh);

// Fills the copies: insert gives blank edit copies with the first 15 characters of limit as the
// system number (blanks without a limit); otherwise both copies from the current record.
void loadEntryCopies(FormSession& session, bool insert, std::string_view limit);

}  // namespace kv::maint
