// The key an index expression gives for the raw bytes of one record, exactly as a fresh build of
// the index file writes it: texts padded or cut to the key width, numbers right-aligned in it,
// dates as YYYYMMDD, logicals as T or F. For readers that go through a table file themselves (the
// command line's file check compares every index file with the keys its table gives) rather than
// through a work area.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "table/dbf_file.h"
#include "table/memo_file.h"
#include "table/status.h"
#include "values/expression.h"

namespace kv::table {

class RecordKeys {
 public:
  // Compiles expression against the table's fields; Invalid (naming the expression) when it does
  // not compile or fails on a blank record. memo may be null when no key reads a memo field.
  static Status compile(const DbfFile& dbf, MemoFile* memo, std::string_view expression,
                        const values::DateSettings& dates, std::optional<RecordKeys>* out);

  // The width of the keys a fresh build gives (taken from the key of a blank record).
  int width() const { return width_; }
  // The key of a record (bytes as the table file holds them, deletion mark first); Invalid when
  // the expression fails on it.
  Status keyOf(const std::string& bytes, std::string* key) const;

 private:
  class Source;
  RecordKeys(const DbfFile& dbf, MemoFile* memo, values::Expression expr, values::DateSettings dates)
      : dbf_(&dbf), memo_(memo), expr_(std::move(expr)), dates_(std::move(dates)) {}

  const DbfFile* dbf_;
  MemoFile* memo_;
  values::Expression expr_;
  values::DateSettings dates_;
  int width_ = 1;
};

}  // namespace kv::table
