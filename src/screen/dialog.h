// Message boxes, pick lists, alerts, the progress bar and the character grid.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/dialog_state.h"
#include "values/value.h"

namespace kv::screen {

// Shows a message in a box sized to the text. Without an action: error beep, a wait of
// max(2 x lines, 1) seconds that a key ends (the key stays for the caller), and false. With one:
// runs it while the box is shown and returns its result. close = false leaves the box open.
// An area (top, left, last row, right) replaces the dialog area for this and later calls.
values::Value ZDIALOGBOX(std::string_view text, std::function<values::Value()> action = {},
                         bool close = true, std::optional<DialogArea> area = std::nullopt);
// A copy of the dialog area; with an area, that area replaces it and the old one is returned.
DialogArea ZDIALOGSET();
DialogArea ZDIALOGSET(const DialogArea& area);

// A pick item: text, check mark, enabled.
struct PickItem {
  std::string text;
  bool marked = false;
  bool enabled = true;
  PickItem(std::string t) : text(std::move(t)) {}
  PickItem(const char* t) : text(t) {}
  PickItem(std::string t, bool m, bool e = true) : text(std::move(t)), marked(m), enabled(e) {}
};

struct PopArgs {
  std::optional<int> row, col;  // the form field the list serves
  std::vector<PickItem> items;
  int top = 0, left = 0;
  std::string title;
  values::Value current;        // text, logical or number: decides the result's type
  bool escapable = true;
  int width = 1;
  std::string help;
  bool keepForm = false;
};

// The pick list. Returns the chosen text padded/cut to width (width blanks after Esc when the
// entry value matched no item), true for the first item, or the index, following the type of
// current. A fast-forwarding form or an Up waiting in the keyboard buffer passes the list by
// and gets current back. With the key bar shown (a form) it moves the field number by the key
// that ended it, unless keepForm.
values::Value ZPOP(PopArgs args);

// A Yes/No question at row 15, column 5 that must be answered: Esc, PgUp and PgDn are ignored,
// so that a stray key never answers it. Every question whose Yes deletes, overwrites, erases
// or abandons something goes through here; Esc there would give the highlighted answer, and
// with "Yes" highlighted first that answer is the destructive one. yesFirst picks the answer
// highlighted at the start. The form's field number is left as it is. True for "Yes".
bool askYesNo(std::string_view title, bool yesFirst = true);

// Error tones (when on), an optional two-second message on the message line; clears the
// fast-forward flag. Always false.
bool ZERRORBEEP(std::string_view message = {});
// Alert tones (when on) and an optional two-second message. Always true.
bool ZALERT(std::string_view message = {});
// The sound switches; with an argument they set it. Return the previous setting.
bool ZEBEEP();
bool ZEBEEP(bool on);
bool ZABEEP();
bool ZABEEP(bool on);
bool ZGETBEEP();
bool ZGETBEEP(bool on);

// The progress bar, called once per record with the record number and the table's count:
// opens its window on the first call (not for fewer than 10 records), extends the bar about 52
// times over the table and closes at the last record. Always returns "".
std::string ZDISPGRAPH(std::string_view caption, long recno, long count);
// Sets the character of cell k (1-based) of a 256-cell image to k (cell 256 holds 0).
void ZASCIILIST(std::string& cells);
// The character grid; returns the chosen (or, with show false, the last) character code and
// puts it into the keyboard buffer, unless the grid was left with Esc.
int ZGETGRAPH(bool show = true);

}  // namespace kv::screen
