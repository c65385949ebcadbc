/*
 * Compiles a report's columns, limits and key against open tables and walks the records that pass.
 * Construction prepares the columns and tests, setRange() adds the key and the two ends of the
 * range, and first() and next() then move main_ until inRange() fails or a record is selected.
 * Each value has two routes: a DirectField reads it from the record's bytes, otherwise the
 * expression is evaluated through ctx_, which asks source_ for fields. The methods ending in "In"
 * use only the first route, so readsRecordAlone() must have approved the report before they are
 * called.
 */
#include "freeform/run_context.h"

#include "screen/draw.h"
#include "store/file_access.h"
#include "table/field.h"
#include "values/date_format.h"
#include "values/number_format.h"
#include "values/picture.h"
#include "values/text_case.h"

namespace kv::freeform {

using values::Value;

// The name must come in capitals: the alias is compared in capitals and the rest is passed on as
// given. A bare name is looked up in the first area only. The reference returned lasts until
// another new name is added to found_.
const RunSource::Found& RunSource::find(std::string_view upperName) const {
  for (const Found& f : found_)
    if (f.name == upperName) return f;
  Found f{std::string(upperName), nullptr, -1};
  const std::size_t arrow = upperName.find("->");
  if (arrow == std::string_view::npos) {
    f.area = areas.front();
    f.index = f.area->fieldIndex(upperName);
  } else {
    const std::string alias(upperName.substr(0, arrow));
    for (table::WorkArea* a : areas)
      if (table::upperAscii(a->alias()) == alias) {
        f.area = a;
        f.index = a->fieldIndex(upperName.substr(arrow + 2));
        break;
      }
  }
  if (f.index < 0) f.area = nullptr;
  // Misses are kept too, with a null area, so an unknown name is searched for once. This write
  // happens in a const method without a lock, which ties evaluation through ctx_ to one thread.
  found_.push_back(std::move(f));
  return found_.back();
}

std::optional<Value> RunSource::field(std::string_view upperName) const {
  const Found& f = find(upperName);
  Value v;
  if (!f.area || !f.area->get(f.index, &v)) return std::nullopt;
  return v;
}

RunContext::RunContext(table::WorkArea& main, std::vector<table::WorkArea*> related, const ReportDefinition& report,
                       const values::DateSettings& dates, std::vector<std::string>* leftOut)
    : main_(main), ctx_{&source_, dates} {
  source_.areas.push_back(&main);
  for (table::WorkArea* a : related) source_.areas.push_back(a);
  std::vector<std::string> known;
  for (const table::WorkArea* a : source_.areas)
    for (const auto& f : a->fields()) {
      known.push_back(f.name);
      known.push_back(table::upperAscii(a->alias()) + "->" + f.name);
    }
  // The columns hold pointers into definitions_, so these are taken in the second loop, when it no
  // longer grows.
  definitions_.reserve(report.columns.size());
  std::vector<std::pair<values::Expression, values::Expression>> compiled;
  for (const ColumnSpec& c : report.columns) {
    const std::string rawText = c.fieldExp.empty() ? c.fieldName : c.fieldExp;
    auto phrase = values::Expression::compile(c.phrase, nullptr, &known);
    auto raw = values::Expression::compile(rawText, nullptr, &known);
    // Dropping a column shifts those after it: if the second of three fails, the third gets index
    // 1. Indexes passed to the other methods therefore count in definitions_, not in
    // report.columns.
    if (!phrase || !raw) {
      if (leftOut) leftOut->push_back(screen::trim(c.title).empty() ? c.fieldName : screen::trim(c.title));
      continue;
    }
    definitions_.push_back(c);
    compiled.emplace_back(*phrase, *raw);
  }
  for (std::size_t i = 0; i < definitions_.size(); ++i) {
    const auto& [phrase, raw] = compiled[i];
    std::optional<DirectField> phraseField = DirectField::of(phrase, main);
    // A numeric phrase is printed through the value's formatting: only texts go straight.
    if (phraseField && phraseField->type() != 'C') phraseField.reset();
    CompiledColumn column{&definitions_[i], phrase, raw, phraseField, DirectField::of(raw, main), {}, {}};
    if (auto term = phraseField ? std::nullopt : phrase.pictureTerm()) {
      if (auto field = DirectField::named(term->field, main); field && field->type() == 'N') {
        column.pictured = std::move(term);
        column.picturedField = field;
      }
    }
    columns_.push_back(std::move(column));
    LimitTest t(definitions_[i], dates, nullptr);
    // Columns without an active limit add no test, so positions in tests_ differ from those in
    // columns_; testFields_ gets its entry in the same step to stay parallel.
    if (!t.active()) continue;
    testFields_.push_back(t.logical() ? std::nullopt : DirectField::of(t.expression(), main));
    tests_.push_back(std::move(t));
  }
}

// Call this before first(). The key is compiled even without an index, because keepKey() and
// keyChanged() need it; the range ends are set only for an indexed read.
void RunContext::setRange(const std::string& keyExpr, int keyCol, bool indexed) {
  indexed_ = indexed;
  if (!keyExpr.empty()) key_ = values::Expression::compile(keyExpr, nullptr);
  if (const auto terms = key_ ? key_->fieldTerms() : std::nullopt) {
    for (const values::FieldTerm& t : *terms) {
      const auto field = DirectField::named(t.field, main_);
      if (!field || field->type() != 'C') {
        // All or nothing: one term that is not a character field empties the list, and the whole
        // key is evaluated instead of being joined from part of its fields.
        keyFields_.clear();
        break;
      }
      keyFields_.emplace_back(*field, t.upper);
    }
  }
  if (!indexed || keyCol < 0) return;
  const ColumnSpec& c = definitions_[static_cast<std::size_t>(keyCol)];
  if (c.type == "L") return;
  if (!c.lower.empty()) start_ = c.isTotal() ? table::upperAscii(c.lower) : WSEEK(c, c.lower, true, ctx_);
  if (!c.upper.empty()) {
    endColumn_ = keyCol;
    endAsNumber_ = c.isTotal();
    // A total column's limit is compared as a number, since as text "9" would sort after "10".
    endLimit_ = endAsNumber_ ? Comparable(values::parseNumber(c.upper)) : WSEEK1(c, c.upper, ctx_.dates);
  }
}

bool RunContext::inRange() const {
  if (failed_ || main_.eof()) return false;
  if (endColumn_ < 0) return true;
  const auto column = static_cast<std::size_t>(endColumn_);
  // The upper limit is inclusive: a comparison giving 0 keeps the record in the range.
  if (directEnd()) return columns_[column].rawField->compareWithLimit(endLimit_) <= 0;
  const Value raw = rawValue(column);
  const Comparable v = endAsNumber_ ? Comparable(raw.number()) : columnValue(raw);
  return compareWithLimit(v, endLimit_) <= 0;
}

bool RunContext::selectedIn(std::string_view record) const {
  for (std::size_t i = 0; i < tests_.size(); ++i) {
    // Dereferenced unchecked: readsRecordAlone() has made sure that every test has its field.
    const DirectField& direct = *testFields_[i];
    if (!tests_[i].passesBy([&](const Comparable& limit) { return direct.compareWithLimitIn(record, limit); }))
      return false;
  }
  return true;
}

bool RunContext::inRangeIn(std::string_view record) const {
  if (endColumn_ < 0) return true;
  return columns_[static_cast<std::size_t>(endColumn_)].rawField->compareWithLimitIn(record, endLimit_) <= 0;
}

// Needs endColumn_ set, as it is used as an index here. A numeric limit also needs an 'N' field.
bool RunContext::directEnd() const {
  const auto& direct = columns_[static_cast<std::size_t>(endColumn_)].rawField;
  return direct && (!endAsNumber_ || direct->type() == 'N');
}

bool RunContext::selected() const {
  for (std::size_t i = 0; i < tests_.size(); ++i) {
    const auto& direct = testFields_[i];
    const bool passes =
        direct ? tests_[i].passesBy([&](const Comparable& limit) { return direct->compareWithLimit(limit); })
               : tests_[i].passes(ctx_);
    if (!passes) return false;
  }
  return true;
}

// True means only that no move failed. The walk may have run past the range without a match, so
// callers still have to ask inRange().
bool RunContext::skipToSelected() {
  while (inRange() && !selected()) {
    if (table::Status s = advance(); !s) return fail(s);
  }
  return true;
}

table::Status RunContext::start() {
  return indexed_ && !start_.empty() ? main_.seek(start_, table::SeekMode::Soft) : main_.goTop();
}

table::Status RunContext::advance() { return main_.skip(1); }

bool RunContext::fail(const table::Status& status) {
  failed_ = true;
  return store::reportFailure(status);
}

bool RunContext::first() {
  if (table::Status s = start(); !s) return fail(s);
  return skipToSelected();
}

bool RunContext::next() {
  if (table::Status s = advance(); !s) return fail(s);
  return skipToSelected();
}

bool RunContext::directKey(std::string& out) const {
  if (keyFields_.empty()) return false;
  out.clear();
  appendKeyIn(main_.record(), out);
  return true;
}

void RunContext::appendKeyIn(std::string_view record, std::string& out) const {
  for (const auto& [field, upper] : keyFields_) {
    // Only the bytes just added are put in capitals: "ab" plain followed by "cd" with upper set
    // gives "abCD".
    const std::size_t from = out.size();
    out += field.bytesIn(record);
    if (upper)
      for (std::size_t i = from; i < out.size(); ++i) out[i] = values::upperAscii(out[i]);
  }
}

bool RunContext::readsRecordAlone(const std::vector<std::size_t>& shown,
                                  const std::vector<std::size_t>& totalled) const {
  if (key_ && keyFields_.empty()) return false;
  // The end of the range is tested on the walk, which may then go on beside the page loop.
  if (endColumn_ >= 0 && !directEnd()) return false;
  for (const auto& direct : testFields_)
    if (!direct) return false;
  for (std::size_t i : shown)
    if (!columns_[i].phraseField && !columns_[i].picturedField) return false;
  for (std::size_t i : totalled)
    if (!columns_[i].rawField || columns_[i].rawField->type() != 'N') return false;
  return true;
}

void RunContext::keepKey() {
  if (main_.eof() || !key_) keptKey_ = Value();
  else if (directKey(keptKeyText_)) return;
  else keptKey_ = key_->eval(ctx_);
}

bool RunContext::keyChanged() {
  // Whether directKey() succeeds depends on keyFields_ alone, so two records of one run are
  // compared in the same form, text with text.
  if (!main_.eof() && directKey(keyText_)) return keyText_ != keptKeyText_;
  const Value key = key_ && !main_.eof() ? key_->eval(ctx_) : Value();
  return key != keptKey_;
}

// Either phraseField or both pictured and picturedField must be set; the second branch
// dereferences them unchecked.
void RunContext::appendDirectText(const CompiledColumn& c, std::string_view record, std::string& out) const {
  if (c.phraseField) {
    out += c.phraseField->bytesIn(record);
  } else {
    std::string text = values::formatValue(Value(c.picturedField->numberIn(record)), c.pictured->picture, ctx_.dates);
    out += c.pictured->pad ? values::padText(std::move(text), c.pictured->pad, c.pictured->width) : text;
  }
}

void RunContext::appendColumnTextIn(std::size_t i, std::string_view record, std::string& out) const {
  const std::size_t from = out.size();
  appendDirectText(columns_[i], record, out);
  // The resize both pads and cuts, leaving what out held before untouched: at width 4, "AB" gains
  // two spaces and "ABCDEF" becomes "ABCD". A negative width counts as 0.
  out.resize(from + static_cast<std::size_t>(std::max(definitions_[i].width, 0)), ' ');
}

void RunContext::appendColumnText(std::size_t i, std::string& out) const {
  const CompiledColumn& c = columns_[i];
  if (c.phraseField || c.picturedField) return appendColumnTextIn(i, main_.record(), out);
  const std::size_t from = out.size();
  const Value v = c.phrase.eval(ctx_);
  if (v.isText()) out += v.text();
  else out += values::formatValue(v, "", ctx_.dates);
  out.resize(from + static_cast<std::size_t>(std::max(definitions_[i].width, 0)), ' ');
}

Value RunContext::rawValue(std::size_t i) const { return columns_[i].raw.eval(ctx_); }

double RunContext::rawNumberIn(std::size_t i, std::string_view record) const {
  return columns_[i].rawField->numberIn(record);
}

double RunContext::rawNumber(std::size_t i) const {
  // Only an 'N' field is read directly; a raw value of another type goes through the evaluator.
  if (const auto& direct = columns_[i].rawField; direct && direct->type() == 'N') return direct->number();
  return rawValue(i).number();
}

}  // namespace kv::freeform
