// What one run of a report holds while it reads its table: the opened tables (the report's and
// its related ones) as one source of field values, the compiled column phrases and raw-value
// expressions, the selection, the range given by the key column's limits, and the walk from one
// selected record of the range to the next.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "freeform/definition.h"
#include "freeform/direct_field.h"
#include "freeform/limits.h"
#include "table/work_area.h"
#include "values/date_format.h"
#include "values/expression.h"

namespace kv::freeform {

// The report's table first, then its related tables; "ALIAS->FIELD" reads a related one.
// A name is found among the tables' fields once; later reads go to the field's position.
class RunSource final : public values::FieldSource {
 public:
  std::vector<table::WorkArea*> areas;
  std::optional<values::Value> field(std::string_view upperName) const override;

 private:
  struct Found {
    std::string name;
    table::WorkArea* area;  // null: no such field
    int index;
  };
  const Found& find(std::string_view upperName) const;
  mutable std::vector<Found> found_;  // a report names a handful of fields
};

struct CompiledColumn {
  const ColumnSpec* definition = nullptr;
  values::Expression phrase, raw;
  // The same expressions when they name a field of the report's table and nothing else.
  std::optional<DirectField> phraseField, rawField;
  // A phrase that shows a numeric field of the table through a picture (pictureTerm), and that field.
  std::optional<values::PictureTerm> pictured;
  std::optional<DirectField> picturedField;
};

class RunContext {
 public:
  // Compiles the columns against the table's fields. A column whose expressions name a field
  // the table no longer has is left out and its title added to leftOut; a limit that does not
  // compile is an error.
  RunContext(table::WorkArea& main, std::vector<table::WorkArea*> related, const ReportDefinition& report,
             const values::DateSettings& dates, std::vector<std::string>* leftOut);

  const std::vector<CompiledColumn>& columns() const { return columns_; }
  // The kept columns as a report: what the layout is built from.
  const std::vector<ColumnSpec>& definitions() const { return definitions_; }
  const values::EvalContext& eval() const { return ctx_; }
  table::WorkArea& area() { return main_; }

  // The range: seek the start value softly (or go to the top), then stay while the end test
  // holds. keyExpr: the reduced key expression ("" none); keyCol: the key column among definitions().
  void setRange(const std::string& keyExpr, int keyCol, bool indexed);
  // To the first selected record of the range; false when a move failed (reported).
  bool first();
  // On to the next selected record of the range.
  bool next();
  // The same moves without the selection and without telling of a failure: to the start of the
  // range, and on to the next record. A failure is told by fail(), on the thread that shows
  // messages, and the run has failed from then on.
  table::Status start();
  table::Status advance();
  bool fail(const table::Status& status);
  bool inRange() const;
  // Mode 2's groups: keepKey() remembers the key of the current record, keyChanged() tells
  // whether the current record's key differs from it. Without a key expression every key is nil.
  void keepKey();
  bool keyChanged();

  // Appends the text of column i (index into definitions()) for the current record, its width exactly.
  void appendColumnText(std::size_t i, std::string& out) const;
  // The raw value of column i.
  values::Value rawValue(std::size_t i) const;
  // The raw value of column i as a number (what a total adds).
  double rawNumber(std::size_t i) const;

  // Whether the selection, the end of the range, the group key, the texts of the columns shown
  // and the numbers of the columns totalled (indexes into definitions()) are all read from the
  // record's bytes, with no expression to evaluate: then a copy of each record is all a row
  // needs, and the rows can be made anywhere, several at once. An expression may read other
  // tables, call user functions or keep state of the evaluator; such a report is made on the
  // walk's own record.
  bool readsRecordAlone(const std::vector<std::size_t>& shown, const std::vector<std::size_t>& totalled) const;
  // The current record's bytes, to copy.
  std::string_view record() const { return main_.record(); }
  // The forms of the above on a copy of a record, for a report that readsRecordAlone(); safe to
  // call from several jobs at once.
  bool selectedIn(std::string_view record) const;
  // Whether the record (a visible one) lies within the range: inRange() on a copy.
  bool inRangeIn(std::string_view record) const;
  void appendColumnTextIn(std::size_t i, std::string_view record, std::string& out) const;
  double rawNumberIn(std::size_t i, std::string_view record) const;
  // Appends the group key (nothing without a key expression).
  void appendKeyIn(std::string_view record, std::string& out) const;
  bool failed() const { return failed_; }

 private:
  bool selected() const;
  // Whether the end of the range (set) is tested on the record's bytes.
  bool directEnd() const;
  bool skipToSelected();
  // The key of the current record into out, from the record's bytes; false when the key
  // expression is not a join of the table's character fields.
  bool directKey(std::string& out) const;
  void appendDirectText(const CompiledColumn& c, std::string_view record, std::string& out) const;

  table::WorkArea& main_;
  RunSource source_;
  values::EvalContext ctx_;
  std::vector<ColumnSpec> definitions_;
  std::vector<CompiledColumn> columns_;
  std::vector<LimitTest> tests_;
  std::vector<std::optional<DirectField>> testFields_;  // beside tests_
  std::optional<values::Expression> key_;
  // The key's fields when it only joins character fields of the table (each maybe in capitals).
  std::vector<std::pair<DirectField, bool>> keyFields_;
  values::Value keptKey_;
  std::string keptKeyText_, keyText_;
  std::string start_;
  bool indexed_ = false;
  int endColumn_ = -1;
  bool endAsNumber_ = false;
  Comparable endLimit_;
  bool failed_ = false;
};

}  // namespace kv::freeform
