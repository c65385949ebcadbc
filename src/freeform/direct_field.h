// A report column that names one field of the report's own table and nothing else, read
// straight from the record's bytes. Most columns of a stored report are such a field (its phrase
// "prodname", its raw value "_FIELD->prodname"), and a run reads each of them once a record for
// the line, the limits, the totals and the groups: through the expression evaluator that is a
// field lookup, a value and a text built per read, which was most of a report's time beside the
// record reads. Any other expression keeps the evaluator; both give the same result (the tests
// compare them record by record).
//
// The field reads the area's current record, or any copy of one of its records (the "In" forms):
// a report formatted by several jobs at once reads copies, never the area the walk moves.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "freeform/limits.h"
#include "table/work_area.h"
#include "values/expression.h"

namespace kv::freeform {

class DirectField {
 public:
  // The field when expression is a bare field of area's table (character or numeric; the other
  // types keep the evaluator); nullopt otherwise.
  static std::optional<DirectField> of(const values::Expression& expression, const table::WorkArea& area);
  // The field of that name (upper-cased) in area's table, under the same rule of types.
  static std::optional<DirectField> named(std::string_view upperName, const table::WorkArea& area);

  char type() const { return type_; }
  // The stored bytes of the current record (a character field's value as it is).
  std::string_view bytes() const { return area_->stored(index_); }
  // The stored bytes in record, a whole record of the area's table.
  std::string_view bytesIn(std::string_view record) const { return record.substr(offset_, width_); }
  // A numeric field's value.
  double number() const { return numberOf(bytes()); }
  double numberIn(std::string_view record) const { return numberOf(bytesIn(record)); }
  // compareWithLimit(columnValue(value), limit) without building the value.
  int compareWithLimit(const Comparable& limit) const { return compareStored(bytes(), limit); }
  int compareWithLimitIn(std::string_view record, const Comparable& limit) const {
    return compareStored(bytesIn(record), limit);
  }

 private:
  DirectField(const table::WorkArea& area, int index);
  double numberOf(std::string_view stored) const;
  int compareStored(std::string_view stored, const Comparable& limit) const;
  const table::WorkArea* area_;
  int index_;
  char type_;
  std::size_t offset_, width_;
};

}  // namespace kv::freeform
