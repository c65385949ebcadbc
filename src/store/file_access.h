// The file access layer: opening and closing tables for the procedure that asked, record and
// file locks with their wait messages, appending, deletion after confirmation and global
// update. In single-user mode (the Network settings slot off) tables are opened exclusively and no lock
// is ever taken; in network mode tables are opened shared and every change is made under a
// record lock.
//
// Owners: a procedure that opens tables declares an OwnerScope first. ZOF and ZOFE register a
// table under the innermost scope only when that call really opened it; ZCSFILES() (or the
// scope's end, on every way out) closes exactly those tables. Opens outside any scope belong to
// the top level (depth 0) and stay open until closeAllTables().
//
// Waits: an open, a file lock and an append wait for another station as long as it takes; a
// record lock may be bounded. Every wait shows its message on the message line and pauses
// through the console (a key ends a pause and is consumed).
//
// Failures other than waiting for another station (a damaged or missing file, an I/O error)
// are shown in a message box naming the file; the operation is abandoned and the data left as
// it is; st().lastError keeps the text.
//
// Addressing: the lock, append, delete, order and global-update calls take the work area they
// act on. The forms without one act on the current work area, as the screens that mirror the
// system's routines call them; with no table selected they do nothing and answer false.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "table/status.h"
#include "table/work_area.h"
#include "values/value.h"

namespace kv::store {

class OwnerScope {
 public:
  explicit OwnerScope(std::string procedure);
  ~OwnerScope();  // ZCSFILES() for this owner
  OwnerScope(const OwnerScope&) = delete;
  OwnerScope& operator=(const OwnerScope&) = delete;
  const std::string& key() const { return key_; }

 private:
  std::string key_;
};

// Registry helpers.
int ZPROCDEPTH();                                   // open OwnerScopes
std::string ownerKey();                             // key of the innermost scope ("  0" at top level)
int ZCALCDEPTH(std::string_view key);               // entry number (0-based), -1 when none
int ZOPENEDHER(int entry, std::string_view table);  // 1-based position in the entry's list, or 0

// Opens (or selects, when open) a table and sets the index files when given; true when it was
// open already. A table that cannot be opened (missing, damaged) is reported and stays closed.
bool ZOF(std::string_view table, const std::vector<std::string>& indexes = {});
// ZOF for a procedure that only reads the table: a shared table it opens is opened read-only,
// which on a network folder saves each file's second open (and close) for reads past the
// client's cache. A table open already is selected as it is; one opened here takes no writes
// until its owner closes it.
bool ZOFREAD(std::string_view table, const std::vector<std::string>& indexes = {});
// Opens a table for exclusive use, closing it first when open. false when reported as failed.
bool ZOFE(std::string_view table, const std::vector<std::string>& indexes = {});
// Closes the innermost owner's tables (all, or the one named).
void ZCSFILES();
void ZCSFILES(std::string_view table);
// Replaces the table's index files, staying on the same record; false when reported.
bool ZSETINDEX(table::WorkArea& area, const std::vector<std::string>& indexes);
bool ZSETINDEX(const std::vector<std::string>& indexes);

// Locks the table's current record (network mode); without a count it waits as long as needed,
// with one it gives up after that many further attempts and says so. False when not locked.
bool ZRL(table::WorkArea& area, int retries = -1);
bool ZRL();
bool ZRL(int retries);
// Locks the whole table (network mode), waiting as long as needed.
void ZFL(table::WorkArea& area);
void ZFL();
// Appends a record holding the values (blank without them) to the table, which appears in the
// table with them in one write (never as a blank record first), and leaves it current there
// (locked in network mode); false when reported (a record that could not be put in every index
// is left marked deleted).
bool ZAPPEND(table::WorkArea& area, const table::FieldValues& values);
bool ZAPPEND(table::WorkArea& area);
bool ZAPPEND(const table::FieldValues& values);
bool ZAPPEND();
// Deletes the table's current record after the question (noQuestion: any logical value skips it).
bool ZDELETE(table::WorkArea& area, const values::Value& noQuestion = {}, std::string_view question = {});
bool ZDELETE(const values::Value& noQuestion = {}, std::string_view question = {});

using FieldUpdates = std::vector<std::pair<std::string, values::Value>>;
// Gives the new values to every record of the table meeting the condition.
void ZGLOBAL(table::WorkArea& area, const std::function<bool(const table::WorkArea&)>& condition,
             const FieldUpdates& updates);
void ZGLOBAL(const std::function<bool(const table::WorkArea&)>& condition, const FieldUpdates& updates);
// Gives the new values to every record of the table found under the key in its best open order.
void ZGLOBAL(table::WorkArea& area, std::string_view key, const FieldUpdates& updates);
void ZGLOBAL(std::string_view key, const FieldUpdates& updates);

std::string ZSTRIPPATH(std::string_view path);
std::string ZADDPATH(std::string_view table);
std::string ZAPISMLINE();
void ZAPIRMLINE(const std::string& saved);
void FLASH(std::string_view text);

// The current work area, nullptr when no table is selected.
table::WorkArea* currentArea();
// The open table of that alias, nullptr when not open.
table::WorkArea* area(std::string_view alias);
// The path of a table name (a directory prefix kept, else in the data directory).
std::string tablePath(std::string_view table);
// Shows a failure in a message box and keeps its text; always false.
bool reportFailure(const table::Status& status);

// Several changes of one table as one (the engine's transaction, rollback_journal.cpp): a kill or
// a failure half-way leaves every record as it was. Begins at construction, waiting with the wait
// message while another station changes the table (began() false, the failure shown, when it
// cannot); the records it changes stay locked until its end. commit() makes them stand; without
// it the end rolls them back. The global update is one.
class OneChange {
 public:
  explicit OneChange(table::WorkArea& area);
  ~OneChange();
  OneChange(const OneChange&) = delete;
  OneChange& operator=(const OneChange&) = delete;
  bool began() const { return began_; }
  bool commit();  // false (shown) when it failed: then nothing of it stands

 private:
  table::WorkArea& a_;
  bool began_ = false;
};
// The progress display as an engine progress callback.
table::Progress progressBar(std::string caption);
// The progress displays of several files built by one pass over a table: the user sees what
// building them one after another shows, a display per file in turn, each over all records and
// closed at the last. The pass's records are shared out in order: the first of every k steps of
// the first display, and so on (k files).
table::Progress progressInTurn(std::vector<std::string> captions);
// Writes text on the message line from column 2, filled to 77 characters.
void showMessage(std::string_view text);

// Shell hooks: shutdown closes every table; the hot keys remember and reselect the work area.
void closeAllTables();
int selectedArea();
void selectArea(int number);

}  // namespace kv::store
