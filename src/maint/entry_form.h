// The entry form that the software and hardware records share: a browse of one table (all
// records, or one system's) that serves add, change and delete, and an edit screen over a Form
// (form.h) that walks or picks its fields, looks typed codes up in a code table (offering to add
// a missing one), picks a letter from a list, edits the comments in the memo editor and writes
// the record with every index file open.
//
// What differs between the two screens is data (fields, rows, pictures, prompts, help ids,
// lookups, index files, titles): an EntryForm. Their forms share one window and one column
// layout, built by entryForm and addEntryField. The form is drawn (SSOFTWRE, SHARDWRE) by
// drawForm and its copies are loaded (VSOFTWRE, VHARDWRE) by loadSession, with the browse's
// system number in a new record.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "maint/form.h"

namespace kv::maint {

struct EntryForm {
  std::string browse, editor;  // procedure names (owners of the tables they open)
  std::string table;
  std::vector<std::string> indexes;  // every index file; the first is the usual order
  std::string browseTitle, browseHelp;
  Form form;
};

// An entry form's window, line and title, with the system number shown at row 4 (the browse
// gives it; it is not edited).
Form entryForm(std::string title);

// Adds a field at row with its label; its value, field-pick marker and label stand in the
// entry forms' columns. Returns the field for the caller to give it a kind, a lookup or a pick.
FormField& addEntryField(Form& form, int row, std::string label, std::string name, std::string picture = {},
                         std::string prompt = {}, std::string help = {});

// Adds the comments at row: a memo field edited in the memo editor, shown as "Memo".
void addComments(Form& form, int row);

// The browse: opens the table and its code tables, browses (limited to limit when not empty)
// and serves add and change through the edit screen and delete after the question; after each
// action the order that was active is restored. Closes what it opened.
void runEntryBrowse(const EntryForm& form, std::string_view limit);

// The edit screen. false when the record to change could not be locked (the alert was shown);
// otherwise true after the record was written or the edit cancelled. A new record belongs to the
// system given as limit (its first 15 characters; blank without a limit).
bool runEntryEditor(const EntryForm& form, EditMode mode, std::string_view limit);

}  // namespace kv::maint
