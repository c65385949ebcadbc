/*
 * Builds index keys from raw record bytes. compile() resolves the expression's fields, tries it on
 * a blank record to catch errors and settle the key width, and keeps a list of byte copies when
 * the expression is a plain join of text fields. keyOf() follows that list if there is one;
 * otherwise evaluate() runs the expression with Source supplying the fields and keyText() shaping
 * the result. The table and memo file are held by pointer, so both must outlive the compiled keys.
 */
#include "table/record_keys.h"

#include <cstring>

#include "values/date_format.h"
#include "values/number_format.h"
#include "values/text_case.h"

namespace kv::table {

using values::Value;

// Field values of one record's bytes, through the fields resolved at compile time (a handful,
// compared as they are: no allocation and no map per record); memo texts are read only when a key
// asks for one.
class RecordKeys::Source final : public values::FieldSource {
 public:
  Source(const RecordKeys& keys, std::string_view bytes) : keys_(keys), bytes_(bytes) {}
  std::optional<Value> field(std::string_view upperName) const override {
    const DbfFile& dbf = *keys_.dbf_;
    for (const auto& [name, i] : keys_.fields_) {
      if (name != upperName) continue;
      const FieldDef& f = dbf.fields()[i];
      // The offsets fit only a record of exactly the table's length, so with any other length
      // every field reads as blank.
      if (bytes_.size() != dbf.recordLength()) return blankValue(f);
      std::string_view stored = bytes_.substr(dbf.fieldOffset(i), static_cast<std::size_t>(f.width));
      if (f.type != 'M') return decodeField(f, stored);
      std::uint32_t block = 0;
      std::string text;
      // Block 0 gives an empty text without touching the memo file; a bad reference, no memo file
      // or a failed read gives no value at all.
      if (!parseMemoReference(stored, &block) || (block > 0 && (!keys_.memo_ || !keys_.memo_->read(block, &text))))
        return std::nullopt;
      return Value(std::move(text));
    }
    return std::nullopt;
  }

 private:
  const RecordKeys& keys_;
  std::string_view bytes_;
};

std::string keyText(const Value& v, int width) {
  std::string s;
  if (v.isText()) s = v.text();
  else if (v.isNumber()) s = values::formatNumber(v.number(), width, 0);
  else if (v.isDate()) s = encodeField(FieldDef{"D", 'D', 8, 0}, v);
  else if (v.isLogical()) s.assign(1, v.logical() ? 'T' : 'F');
  // Pads or cuts on the right: at width 5, "AB" gains three blanks and "ABCDEFG" becomes "ABCDE".
  s.resize(static_cast<std::size_t>(width), ' ');
  return s;
}

Status RecordKeys::compile(const DbfFile& dbf, MemoFile* memo, std::string_view expression,
                           const values::DateSettings& dates, std::optional<RecordKeys>* out, int width) {
  std::vector<std::string> known;
  for (const auto& f : dbf.fields()) known.push_back(f.name);
  std::string error;
  auto expr = values::Expression::compile(expression, &error, &known);
  if (!expr) return Status::invalid(error);
  RecordKeys keys(dbf, memo, std::move(*expr), dates);
  for (const std::string& name : keys.expr_.fields())
    for (std::size_t i = 0; i < dbf.fields().size(); ++i)
      if (dbf.fields()[i].name == name) keys.fields_.emplace_back(name, i);
  std::string blank = dbf.blankRecord();
  Source src(keys, blank);
  Value v = keys.expr_.eval(values::EvalContext{&src, dates}, &error);
  if (!error.empty()) return Status::invalid(error);
  // A width passed in wins over the blank record's result, so keys can match an existing index.
  keys.width_ = width > 0       ? width
                : v.isText()    ? static_cast<int>(v.text().size())
                : v.isDate()    ? 8
                : v.isLogical() ? 1
                                : 20;
  // An empty text result would give width 0; a key has at least one byte.
  if (keys.width_ < 1) keys.width_ = 1;
  // Texts joined by "+" are their bytes one after the other, and UPPER capitalises a-z only.
  if (auto terms = keys.expr_.fieldTerms()) {
    // (A join too long for the evaluator failed on the blank record above.)
    std::vector<Copy> copies;
    for (const values::FieldTerm& t : *terms) {
      int i = findField(dbf.fields(), t.field);
      if (i < 0 || dbf.fields()[static_cast<std::size_t>(i)].type != 'C') break;
      copies.push_back({dbf.fieldOffset(static_cast<std::size_t>(i)),
                        static_cast<std::size_t>(dbf.fields()[static_cast<std::size_t>(i)].width), t.upper});
    }
    // The loop stops at the first term that is not a type C field, so one such term leaves the
    // counts unequal and sends the whole expression to evaluate().
    if (copies.size() == terms->size()) keys.copies_ = std::move(copies);
  }
  out->emplace(std::move(keys));
  return Status::success();
}

Status RecordKeys::keyOf(std::string_view bytes, std::string* key) const {
  if (!copies_ || bytes.size() != dbf_->recordLength()) return evaluate(bytes, key);
  const std::size_t width = static_cast<std::size_t>(width_);
  key->resize(width);
  char* out = key->data();
  std::size_t at = 0;
  for (const Copy& c : *copies_) {
    if (at == width) break;
    // The last copy may be cut: at width 12, fields of 10 and 5 bytes give 10 and then min(5, 2) =
    // 2.
    std::size_t n = std::min(c.width, width - at);
    const char* from = bytes.data() + c.offset;
    if (c.upper) {
      for (std::size_t i = 0; i < n; ++i) out[at + i] = values::upperAscii(from[i]);
    } else {
      std::memcpy(out + at, from, n);
    }
    at += n;
  }
  // Fields that end before the key width leave a tail, blanked here as keyText() would pad it.
  std::memset(out + at, ' ', width - at);
  return Status::success();
}

Status RecordKeys::evaluate(std::string_view bytes, std::string* key) const {
  Source src(*this, bytes);
  std::string error;
  Value v = expr_.eval(values::EvalContext{&src, dates_}, &error);
  // On failure *key is left as it was.
  if (!error.empty()) return Status::invalid(error);
  *key = keyText(v, width_);
  return Status::success();
}

}  // namespace kv::table
