// Fuzzes the expression compiler and evaluator (key expressions come from index file headers and
// report tables, so they are outside input), and the picture and date readers with the same text.
// Run: expression_fuzz -max_total_time=60 [corpus folder]
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "values/date_format.h"
#include "values/expression.h"
#include "values/number_format.h"
#include "values/picture.h"

namespace {

using namespace kv::values;

class Record : public FieldSource {
 public:
  Record() {
    values_["SYS_NO"] = Value("abc-1          ");
    values_["NAME"] = Value("");
    values_["SCOST"] = Value(1234.5);
    values_["BIG"] = Value(1e300);
    values_["DTPURCH"] = Value(Date::fromYmd(2025, 1, 15).value());
    values_["BLANKDT"] = Value(Date{});
    values_["BROWSE"] = Value(true);
  }
  std::optional<Value> field(std::string_view upperName) const override {
    auto it = values_.find(upperName);
    if (it == values_.end()) return std::nullopt;
    return it->second;
  }

 private:
  std::map<std::string, Value, std::less<>> values_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  static const Record record;
  DateSettings dates{"mm/dd/yy", 2026};

  std::string error;
  auto e = Expression::compile(text, &error);
  if (!e) {
    if (error.empty()) std::abort();  // a refusal must say why
  } else {
    std::string runError;
    Value v = e->eval(EvalContext{&record, dates}, &runError);
    if (v.isNil() && runError.empty()) std::abort();  // nil only with a message
    Expression copy = *e;
    (void)copy.eval(EvalContext{nullptr, DateSettings{"dd.mm.yyyy", 1}});
  }

  // The same bytes as a picture and as typed text.
  const Value samples[] = {
      Value("abcdef"), Value(-1234.567), Value(1e300), Value(0), Value(Date::fromYmd(2025, 1, 15).value()),
      Value(true),     Value()};
  Picture picture = parsePicture(text);
  for (const Value& v : samples) {
    std::string shown = formatValue(v, picture, dates);
    std::string templ = editTemplate(v, picture, dates);
    if (!v.isNil() && templ.size() != shown.size()) std::abort();  // the editor maps them 1:1
    (void)valueFromText(shown, v, text, dates);
    (void)valueFromText(text, v, text, dates);
  }
  (void)parseDate(text, dates);
  (void)parseDate(text, DateSettings{"yyyy-mm-dd", 2026});
  (void)dateFromStorage(text);
  (void)parseNumber(text);
  return 0;
}
