// The system screen's form: its window, lines and labels and its field table (value positions,
// field-pick markers, pictures, prompts and help ids). The form is drawn (SSYSTEM) by drawForm
// and its copies are loaded (VSYSTEM) by loadSession, as every maintenance form's are.
#pragma once

#include <string>
#include <vector>

#include "maint/form.h"
#include "screen/edit_copies.h"

namespace kv::maint {

// The 15 positions in field-number order: 13 fields of the system table, then the software
// (14) and hardware (15) positions that open the system's software and hardware browses.
const Form& systemForm();

// The system number of the edit copies (or the record) in capitals, as the software and hardware
// records' keys hold it: the whole field width, so that a limit or a seek takes only this system
// and not others whose number begins with it.
std::string systemKey(const screen::EditCopies& copies);

}  // namespace kv::maint
