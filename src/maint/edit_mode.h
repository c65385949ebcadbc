// What an edit screen does with its record.
#pragma once

#include "browse/browse.h"

namespace kv::maint {

enum class EditMode { Add, Change };

// The edit mode that a maintenance browse's Add or Change code asks for.
inline EditMode editModeFor(int browseCode) {
  return browseCode == browse::code::Change ? EditMode::Change : EditMode::Add;
}

}  // namespace kv::maint
