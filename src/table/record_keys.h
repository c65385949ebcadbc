// The key an index expression gives for the raw bytes of one record, exactly as a fresh build of
// the index file writes it: texts padded or cut to the key width, numbers right-aligned in it,
// dates as YYYYMMDD, logicals as T or F. Index builds take every key of a table from here, and so
// do readers that go through a table file themselves (the command line's file check compares
// every index file with the keys its table gives).
//
// Compiled once per table layout: the fields the expression reads are resolved to their offsets
// when it is compiled, so a key costs no lookup by name. A key that only joins text fields, each
// as it is or in capitals (UPPER(sys_no)+UPPER(prodname), the form of nearly every key), is then
// built by copying the field bytes straight into the key; any other expression is evaluated,
// with its fields read through the resolved offsets.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "table/dbf_file.h"
#include "table/memo_file.h"
#include "table/status.h"
#include "values/expression.h"

namespace kv::table {

// The key text an index holds for an expression result: texts padded or cut to the width, other
// types in their stored form.
std::string keyText(const values::Value& v, int width);

class RecordKeys {
 public:
  // Compiles expression against the table's fields; Invalid (naming the expression) when it does
  // not compile or fails on a blank record. memo may be null when no key reads a memo field.
  // width: the width of the keys to give (an existing index file's); 0 takes the width a fresh
  // build gives.
  static Status compile(const DbfFile& dbf, MemoFile* memo, std::string_view expression,
                        const values::DateSettings& dates, std::optional<RecordKeys>* out, int width = 0);

  // The width of the keys given.
  int width() const { return width_; }
  // The key of a record (bytes as the table file holds them, deletion mark first); Invalid when
  // the expression fails on it.
  Status keyOf(std::string_view bytes, std::string* key) const;
  // Whether the keys are built by copying field bytes alone (no evaluator, no memo text): keys
  // of several such expressions may then be taken on several threads at once.
  bool copiesFields() const { return copies_.has_value(); }

 private:
  class Source;
  // One field copied into the key: at offset in the record, width bytes, in capitals or not.
  struct Copy {
    std::size_t offset, width;
    bool upper;
  };
  RecordKeys(const DbfFile& dbf, MemoFile* memo, values::Expression expr, values::DateSettings dates)
      : dbf_(&dbf), memo_(memo), expr_(std::move(expr)), dates_(std::move(dates)) {}
  Status evaluate(std::string_view bytes, std::string* key) const;

  const DbfFile* dbf_;
  MemoFile* memo_;
  values::Expression expr_;
  values::DateSettings dates_;
  std::vector<std::pair<std::string, std::size_t>> fields_;  // the expression's fields: name, index
  std::optional<std::vector<Copy>> copies_;                  // set when the key is built by copying
  int width_ = 1;
};

}  // namespace kv::table
