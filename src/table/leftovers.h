// Copies that a run which stopped (killed, or failed past its own clean-up) left beside a table.
//
// Every rewrite of a table's files builds the new file beside the old one and renames it into
// place: a pack, sort or emptying writes "<table>.new.dbf" and ".dbt" (table_ops.cpp), an import
// "<table>.imp.dbf" and ".dbt" (the command line's table_append.cpp), a replacement its plan
// "<table>.kvj.tmp" before the journal (table_replace.h), an index build "<index>.kvx.new"
// (work_area_indexes.cpp). A run that stops between building and renaming leaves the copy, which
// can be as large as the table; nothing else ever opens it. (An index build's spill file is
// removed while it is open, so it is never left behind.)
//
// When a copy is a leftover. A copy is in use while its table is: every one of these rewrites
// runs with the table open (a table rewrite exclusively, an index build at least shared), and an
// index build also holds its new file's presence lock. A copy of a table whose replacement journal
// "<table>.kvj" is waiting may still be moved into place by it, so nothing of such a table is a
// leftover until the table's next open has finished the replacement. The removal holds the
// table's open lock exclusively while it removes, so no rewrite can start meanwhile; a table
// another program has open keeps its copies for now. The search for the check takes only shared
// locks and asks about exclusive ones without taking them, so it changes nothing.
#pragma once

#include <string>
#include <vector>

#include "platform/file.h"

namespace kv::table {

// The names a rewrite may leave beside the table base (path without extension) and beside its
// index files (paths with ".kvx"), in the table's folder.
std::vector<std::string> copyNames(const std::string& base, const std::vector<std::string>& indexPaths);

// The copies of table base and its index files that exist and that no running program holds,
// found without changing anything (read-only opens, no lock taken but shared ones). listing, when
// given, is the folder's names as listed once (a caller asking for many tables of one folder): it
// tells whether any copy is there without a lookup per name; nearly always none is.
std::vector<std::string> findLeftovers(platform::FileSystem& fs, const std::string& base,
                                       const std::vector<std::string>& indexPaths,
                                       platform::FolderNames* listing = nullptr);

// Removes those copies, holding the table's open lock exclusively meanwhile; the paths removed.
// Nothing is removed while another program has the table open or a journal of it is waiting.
std::vector<std::string> removeLeftovers(platform::FileSystem& fs, const std::string& base,
                                         const std::vector<std::string>& indexPaths,
                                         platform::FolderNames* listing = nullptr);

}  // namespace kv::table
