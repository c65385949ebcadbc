// The field editor: edits one value at a screen position under a picture, with a prompt on the
// message line, an optional validation and a help id; forms are sequences of such edits that
// move the field number ZGET (field_number.h) by the key that ended each field.
#pragma once

#include <functional>
#include <string>

#include "values/value.h"

namespace kv::screen {

struct GetArgs {
  int row = 0, col = 0;
  values::Value value;
  std::string message;
  std::string picture;
  std::function<bool(const values::Value&)> validation;  // true accepts
  std::string helpId;
  std::string colour;  // a colour string for the field; empty: the standard colour
};

// ZGET: edits the field and returns the new value (the value at call after Esc or no change).
// A text is edited with the K function added to its picture. A field on the message line stands
// after the message. A rejected value is edited again from the value at call. With the key bar
// shown (and outside a browse, help context "ZBROWSE") the key that ended the field moves the
// field number; in skip mode (the FastForward settings slot) the field is not edited and only its validation runs.
values::Value ZGET(const GetArgs& args);

}  // namespace kv::screen
