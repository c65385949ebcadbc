#include "table/record_keys.h"

#include "values/date_format.h"
#include "values/number_format.h"

namespace kv::table {

using values::Value;

// Field values of one record's bytes; memo texts are read only when a key asks for one.
class RecordKeys::Source final : public values::FieldSource {
 public:
  Source(const DbfFile& dbf, MemoFile* memo, const std::string& bytes) : dbf_(dbf), memo_(memo), bytes_(bytes) {}
  std::optional<Value> field(std::string_view upperName) const override {
    // Field names are held in capitals, as the caller asks for them.
    const FieldList& fields = dbf_.fields();
    std::size_t i = 0;
    while (i < fields.size() && fields[i].name != upperName) ++i;
    if (i == fields.size()) return std::nullopt;
    const FieldDef& f = fields[i];
    if (bytes_.size() != dbf_.recordLength()) return blankValue(f);
    std::string_view stored = std::string_view(bytes_).substr(dbf_.fieldOffset(i),
                                                              static_cast<std::size_t>(f.width));
    if (f.type != 'M') return decodeField(f, stored);
    std::uint32_t block = 0;
    std::string text;
    if (!parseMemoReference(stored, &block) || (block > 0 && (!memo_ || !memo_->read(block, &text)))) return std::nullopt;
    return Value(std::move(text));
  }

 private:
  const DbfFile& dbf_;
  MemoFile* memo_;
  const std::string& bytes_;
};

namespace {

// As the work area writes keys into index files.
std::string keyText(const Value& v, int width) {
  std::string s;
  if (v.isText()) s = v.text();
  else if (v.isNumber()) s = values::formatNumber(v.number(), width, 0);
  else if (v.isDate()) s = encodeField(FieldDef{"D", 'D', 8, 0}, v);
  else if (v.isLogical()) s = v.logical() ? "T" : "F";
  s.resize(static_cast<std::size_t>(width), ' ');
  return s;
}

}  // namespace

Status RecordKeys::compile(const DbfFile& dbf, MemoFile* memo, std::string_view expression,
                           const values::DateSettings& dates, std::optional<RecordKeys>* out) {
  std::vector<std::string> known;
  for (const auto& f : dbf.fields()) known.push_back(f.name);
  std::string error;
  auto expr = values::Expression::compile(expression, &error, &known);
  if (!expr) return Status::invalid(error);
  RecordKeys keys(dbf, memo, std::move(*expr), dates);
  std::string blank = dbf.blankRecord();
  Source src(dbf, memo, blank);
  Value v = keys.expr_.eval(values::EvalContext{&src, dates}, &error);
  if (!error.empty()) return Status::invalid(error);
  keys.width_ = v.isText() ? static_cast<int>(v.text().size()) : v.isDate() ? 8 : v.isLogical() ? 1 : 20;
  if (keys.width_ < 1) keys.width_ = 1;
  out->emplace(std::move(keys));
  return Status::success();
}

Status RecordKeys::keyOf(const std::string& bytes, std::string* key) const {
  Source src(*dbf_, memo_, bytes);
  std::string error;
  Value v = expr_.eval(values::EvalContext{&src, dates_}, &error);
  if (!error.empty()) return Status::invalid(error);
  *key = keyText(v, width_);
  return Status::success();
}

}  // namespace kv::table
