// The software and hardware screens' own routines and descriptions, for the maintenance layer
// and its tests: the forms (SSOFTWRE, SHARDWRE) and the loading of their copies (VSOFTWRE,
// VHARDWRE) over an edit session.
#pragma once

#include <string_view>

#include "maint/entry_form.h"

namespace kv::maint {

const EntryForm& softwareForm();
const EntryForm& hardwareForm();

// Draw the form (refresh: again in the session's window) and return its window handle.
int SSOFTWRE(FormSession& session, bool refresh);
int SHARDWRE(FormSession& session, bool refresh);
// Fill the copies: insert gives blanks with the limit's system number, else the current record.
void VSOFTWRE(FormSession& session, bool insert, std::string_view limit);
void VHARDWRE(FormSession& session, bool insert, std::string_view limit);

}  // namespace kv::maint
