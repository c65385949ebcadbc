// The pick list every action choice and code list goes through.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "values/value.h"

namespace kv::screen {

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
  values::Value current;  // text, logical or number: decides the result's type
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

}  // namespace kv::screen
