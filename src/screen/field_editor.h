// The field editor: edits one value at a screen position under a picture, with a prompt on the
// message line, an optional validation and a help id; forms are sequences of such edits that
// move the field number ZGET by the key that ended each field.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
// field number; in skip mode (slot 24) the field is not edited and only its validation runs.
values::Value ZGET(const GetArgs& args);

// The form's field number (the memory variable ZGET); reading it declares it as 1 when no
// screen has.
int fieldNumber();
void setFieldNumber(int n);   // declares it with n
bool fieldNumberDeclared();   // whether a screen (or ZGET, ZPOP) has declared it
void forgetFieldNumber();     // back to undeclared, as before the first screen

// Field selection: returns the chosen field (1-based) or 0 after Esc.
int ZEDITNO(const std::vector<int>& rows, const std::vector<int>& cols);
// The key bar: reports the flag; with arguments shows (default or given text) or removes it.
bool ZBKEY();
bool ZBKEY(bool show, std::string_view text = {});
// Steps the field number over a position without a field, by the last key read (key bar only).
void ZSETGET();
// The prompt name of a key code ("Ent", "UpAr", "F5" ...), or "" for a key without one.
std::string ZIKEYTOC(int code);
// The key code of a prompt name (any letter case), or 0 for an unknown name.
int ZCKEYTOI(std::string_view name);
// The key-selection switch of a browse; with an argument sets it. Returns the previous setting.
bool ZKEYON();
bool ZKEYON(bool on);
// ZSET(n [, value]): the editor settings table; returns the previous value, nil only reads.
// Entry 5 is the cursor shape outside field editing (0 hidden, 1 underline, 2 block), shown at
// once when set; the other entries are kept for the memo editor (nil until set).
values::Value ZSET(int entry);
values::Value ZSET(int entry, const values::Value& value);

// A record's fields as ZCHANGED compares them: field names (upper case) with their values, the
// memo fields left out, and whether the table has a memo field.
struct RecordView {
  std::vector<std::pair<std::string, values::Value>> fields;
  bool hasMemo = false;
};
// Edit copies: values keyed by upper-case field name (MSYS_NO is copies["SYS_NO"] with prefix M).
// A field whose stored value could not be read is marked unread: its copy is only a blank
// stand-in, and writing it back would replace what is stored with that blank.
struct EditCopies {
  std::vector<std::pair<std::string, values::Value>> values;
  std::vector<std::string> unread;
  const values::Value* find(std::string_view field) const;  // nullptr when there is no copy
  void set(std::string_view field, values::Value value);    // adds or replaces the copy
  void markUnread(std::string_view field);
  bool isUnread(std::string_view field) const;
};
// ZCHANGED: whether any edit copy differs exactly from the record's field, or MEMOFLAG is set
// and the table has a memo field.
bool ZCHANGED(const EditCopies& copies, const RecordView& record);

}  // namespace kv::screen
