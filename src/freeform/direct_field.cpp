#include "freeform/direct_field.h"

#include <algorithm>

#include "table/field.h"
#include "values/text_case.h"

namespace kv::freeform {

DirectField::DirectField(const table::WorkArea& area, int index)
    : area_(&area), index_(index), type_(area.fields()[static_cast<std::size_t>(index)].type) {}

std::optional<DirectField> DirectField::of(const values::Expression& expression, const table::WorkArea& area) {
  const auto terms = expression.fieldTerms();
  if (!terms || terms->size() != 1 || terms->front().upper) return std::nullopt;
  return named(terms->front().field, area);
}

std::optional<DirectField> DirectField::named(std::string_view upperName, const table::WorkArea& area) {
  const int index = area.fieldIndex(upperName);
  if (index < 0) return std::nullopt;
  const char type = area.fields()[static_cast<std::size_t>(index)].type;
  if (type != 'C' && type != 'N') return std::nullopt;
  return DirectField(area, index);
}

double DirectField::number() const {
  return table::decodeField(area_->fields()[static_cast<std::size_t>(index_)], bytes()).number();
}

int DirectField::compareWithLimit(const Comparable& limit) const {
  if (type_ == 'N' || std::holds_alternative<double>(limit))
    return freeform::compareWithLimit(
        type_ == 'N' ? Comparable(number()) : columnValue(values::Value(std::string(bytes()))), limit);
  // Texts: the value in capitals against the limit over the shorter length (compareWithLimit).
  const std::string_view value = bytes();
  const std::string& text = std::get<std::string>(limit);
  const std::size_t n = std::min(value.size(), text.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto a = static_cast<unsigned char>(values::upperAscii(value[i])), b = static_cast<unsigned char>(text[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  return value.size() >= text.size() ? 0 : -1;
}

}  // namespace kv::freeform
