// Where help lives and how its two tables are opened. The help texts (kovahelp) and the topics
// (kovaht) are delivered with the program, not made by it: they lie in the program's own folder
// or, for an installed program, in ../share/kovasto beside it. Context help prefers a help
// table in the data folder, so a site can keep its own texts.
//
// The tables are named in small letters like every other table (kovahelp.dbf with
// kovahelp.dbt), so that other programs that look for a table's memo file under its own
// letters find it. Older installations have them in capitals (KOVAHELP.DBF, KOVAHELP.DBT);
// those are found as well, and every message names the files as they lie.
//
// Both tables are opened shared, also on a single station: the program's folder serves every
// user of the installation at once. They are opened read-only unless help editing is switched
// on, so help works from a folder the user may not write to. A table that cannot be opened, is
// damaged or lacks the fields help reads is reported in a message box and help goes on without
// it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "table/work_area.h"
#include "values/value.h"

namespace kv::help {

// The folders a delivered file is looked for in, in order: the program's own folder, then
// ../share/kovasto beside it (each ending in "/"; the current folder when the path is unknown).
std::vector<std::string> deliveredFolders();
// The first delivered folder that holds the help table, else the program's own folder.
std::string helpHome();
// "kovahelp" and "kovaht": the first four characters of the application id, in small letters,
// and help / ht.
std::string helpTableName();
std::string topicTableName();

// The files of a help table in a folder: under the name in small letters when either of its
// files is there so, else in capitals when either is there so, else (neither is there) in small
// letters. base is the path without extension, as a table is opened.
struct HelpFiles {
  std::string base, dbf, dbt;
  bool complete() const;  // both files exist
};
HelpFiles helpFiles(const std::string& folder, const std::string& name);
// Editing of help texts: only when QUORVINHELP is exactly "EDIT", read at every call.
bool helpEditing();

// AD_MEMFIX: a text cleaned for storing: soft line breaks removed, then trailing blanks, CRs and
// LFs; "" for a value that is not text.
std::string AD_MEMFIX(const values::Value& text);

// A memo text as help shows it: cut at a code 26 (an end-of-file mark some editors leave).
std::string shownText(std::string_view text);

// One help table open for the lifetime of the object. It reuses the table when it is open
// already (help inside help) and then only puts the record back; otherwise it closes it. The
// table selected before is selected again at the end either way.
class HelpTable {
 public:
  enum class Kind { Texts, Topics };
  // base: the path without extension (HelpFiles::base); the files must exist.
  HelpTable(const std::string& base, Kind kind, bool writable);
  ~HelpTable();
  HelpTable(const HelpTable&) = delete;
  HelpTable& operator=(const HelpTable&) = delete;

  table::WorkArea* area() const { return area_; }  // nullptr when it could not be opened
  void select() const;

 private:
  table::WorkArea* area_ = nullptr;
  bool opened_ = false;
  std::uint32_t recno_ = 0;
  std::string previous_;
};

// Positions the help table on the first record whose ID, trimmed, equals id trimmed, ignoring
// letter case; false (at end of file) when there is none or the table cannot be read.
bool seekHelpId(table::WorkArea& texts, std::string_view id);

// Stores text in field of the current record under a record lock, when it differs from what is
// stored; true when stored or nothing to do. Failures are shown.
bool storeText(table::WorkArea& area, std::string_view field, const std::string& text);

}  // namespace kv::help
