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
  bool inRange() const;
  // The key value of the current record (mode 2's groups); nil without a key expression.
  values::Value keyValue() const;

  // Appends the text of column i (index into definitions()) for the current record, its width exactly.
  void appendColumnText(std::size_t i, std::string& out) const;
  // The raw value of column i.
  values::Value rawValue(std::size_t i) const;
  bool failed() const { return failed_; }

 private:
  bool selected() const;
  bool skipToSelected();

  table::WorkArea& main_;
  RunSource source_;
  values::EvalContext ctx_;
  std::vector<ColumnSpec> definitions_;
  std::vector<CompiledColumn> columns_;
  std::vector<LimitTest> tests_;
  std::optional<values::Expression> key_;
  std::string start_;
  bool indexed_ = false;
  int endColumn_ = -1;
  bool endAsNumber_ = false;
  Comparable endLimit_;
  bool failed_ = false;
};

}  // namespace kv::freeform
