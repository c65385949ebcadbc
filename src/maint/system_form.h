// The system screen's form: its field table (value positions, field-pick markers, pictures,
// prompts and help ids), drawing the form (SSYSTEM) and loading its edit copies (VSYSTEM).
#pragma once

#include <string>
#include <vector>

#include "screen/edit_copies.h"
#include "table/work_area.h"

namespace kv::maint {

// One position of the system form. The data fields have a field name; the two positions that
// lead to the system's software and hardware records have none.
struct SystemPosition {
  std::string field;  // "" for the software and hardware positions
  int row, col;       // where the value is edited and shown
  int markRow, markCol;
  std::string picture;
  std::string prompt;
  std::string help;
};

// The 15 positions in field-number order; 14 is the software, 15 the hardware position.
const std::vector<SystemPosition>& systemPositions();
inline constexpr int kSoftwarePosition = 14, kHardwarePosition = 15;

// The system table's fields in the order a record is written.
const std::vector<std::string>& systemFieldOrder();

// SSYSTEM: draws the form with the values of the edit copies. With redraw false in a new window
// (its handle is returned), with redraw true again in window, which the form opened before
// (exploding windows off meanwhile).
int SSYSTEM(bool redraw, int window, const screen::EditCopies& edit);

// VSYSTEM: with add the empty values of a new record into the edit copies; otherwise the
// current record of area into the edit copies and the copies as read.
void VSYSTEM(bool add, const table::WorkArea& area, screen::EditCopies& edit, screen::EditCopies& asRead);

}  // namespace kv::maint
