// The selection limits of the report columns: the number test, the comparison forms, the rule
// by which texts are compared, the storing rules of the limits form and the test a record must
// pass. A limit is kept as text: a character limit as typed in
// capitals, a numeric one as its digits, sign and point, a date in the date format of the run,
// a logical as ".T." or ".F." in the lower limit.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "freeform/definition.h"
#include "values/date_format.h"
#include "values/expression.h"
#include "values/value.h"

namespace kv::freeform {

// APINONO: true when text is not a number: with every digit, one full stop and one minus sign
// taken out, something other than blanks is left.
bool APINONO(std::string_view text);

// A value in the form the selection compares: a text (character and date columns, dates as
// YYYYMMDD) or a number.
using Comparable = std::variant<std::string, double>;

// WSEEK: the comparison form of a column value. literal false: text is an expression evaluated
// against the record of ctx (character: its value in capitals; numeric: its value through the
// column's picture; date: YYYYMMDD); literal true: text is the value itself.
std::string WSEEK(const ColumnSpec& column, std::string_view text, bool literal, const values::EvalContext& ctx);
// WSEEK1: the comparison form of a limit: the text, the number, or the date as YYYYMMDD.
Comparable WSEEK1(const ColumnSpec& column, std::string_view limit, const values::DateSettings& dates);

// Compares a value with a limit. Texts are compared over the length of the shorter; when they
// agree there, the value counts as equal when it is at least as long as the limit and as less
// otherwise, so a value beginning with an upper limit lies inside it. Numbers by value.
int compareWithLimit(const Comparable& value, const Comparable& limit);
// The same rule for a text value (already in its comparison form) and a text limit.
int compareTextWithLimit(std::string_view value, std::string_view limit);

// The comparison form of the column's raw value on a record (its fieldexp): character in
// capitals, numbers as they are, dates as YYYYMMDD; a logical as "T" or "F".
Comparable columnValue(const values::Value& raw);

// What the limits form stores for a column, from what was typed (the form's values: texts for
// C and N, dates for D, logicals for L).
struct StoredLimits {
  std::string lower, upper;
};
StoredLimits limitsToStore(const ColumnSpec& column, const values::Value& lower, const values::Value& upper,
                           const values::DateSettings& dates);

// Whether the form may be left: false when the upper limit is set and less than the lower one
// (numbers by value, other types as they are).
bool limitsInOrder(const ColumnSpec& column, const values::Value& lower, const values::Value& upper);

// One column's test of the selection, compiled for the run.
class LimitTest {
 public:
  // Nothing to test when the column has no limit; an expression that does not compile makes
  // error non-empty.
  LimitTest(const ColumnSpec& column, const values::DateSettings& dates, std::string* error);
  bool active() const { return active_; }
  bool passes(const values::EvalContext& ctx) const;
  // The test on a value given by how it compares with a limit (compare(limit) < 0: below it), for
  // a caller that reads the value itself; not for a logical column.
  template <typename Compare>
  bool passesBy(Compare compare) const {
    if (hasLower_ && compare(lower_) < 0) return false;
    return !hasUpper_ || compare(upper_) <= 0;
  }
  bool logical() const { return logical_; }
  // The column's raw value, as the test reads it (set when active).
  const values::Expression& expression() const { return *value_; }

 private:
  bool active_ = false;
  bool logical_ = false, wantTrue_ = false;
  bool hasLower_ = false, hasUpper_ = false;
  Comparable lower_, upper_;
  std::optional<values::Expression> value_;
};

}  // namespace kv::freeform
