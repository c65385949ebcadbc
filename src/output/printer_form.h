// The two printer configuration editors (ESETPRN of "Set Printer", FUNPRNLIST of the report
// generator) differ only in data: window, labels, positions, prompts, markers, help ids, the
// duplicate check and which fields Accept writes. This is that data and the one edit routine.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "screen/edit_copies.h"

namespace kv::output {

struct ConfigField {
  const char* name;  // prnlist field
  int row, col;
  const char* prompt;
  const char* picture;
  const char* help;
};

struct ConfigLabel {
  int row, col;
  const char* text;
};

struct ConfigForm {
  const char* owner;  // the procedure the tables are opened for
  int style, top, left, bottom, right;
  bool withSeparator;  // a line on the row under the title
  std::vector<ConfigLabel> labels;
  std::vector<ConfigField> fields;  // field n is fields[n - 1]
  std::vector<int> markRows, markCols;
  int resetShown;             // characters of the reset string shown outside the edit
  bool duplicateCheck;        // refuse an identifier another configuration has
  bool retryToFirstField;     // Re-Try goes back to field 1 also when changing
  bool writesAllFields;       // Accept writes every field (BROWSE too), else the edited ones
  const char* indexForCheck;  // the index the duplicate check seeks in
};

const ConfigForm& setPrinterForm();    // ESETPRN
const ConfigForm& generatorForm();     // FUNPRNLIST / SPRNSC

// Draws the labels of form and the values of the edit copies.
void drawConfigValues(const ConfigForm& form, const screen::EditCopies& edit);

// Edits the current prnlist record (insert false) or a new one starting with code. Returns
// whether a configuration was written; nullopt when the record to change could not be locked.
std::optional<bool> editConfiguration(const ConfigForm& form, bool insert, const std::optional<std::string>& code);

}  // namespace kv::output
