/*
 * Recognises an expression that is one plain character or numeric field and compares that field's
 * stored bytes with a limit. Both factories end in named, which checks the index and the type
 * before the private constructor runs. The area is kept by pointer, so it must outlive the
 * instance.
 */
#include "freeform/direct_field.h"

#include <algorithm>
#include <array>

#include "table/field.h"
#include "values/text_case.h"

namespace kv::freeform {

// Offset and width are taken once here, so bytesIn can cut the field out of a record copy without
// reading the area's current record.
DirectField::DirectField(const table::WorkArea& area, int index)
    : area_(&area),
      index_(index),
      type_(area.fields()[static_cast<std::size_t>(index)].type),
      offset_(area.fieldOffset(index)),
      width_(static_cast<std::size_t>(area.fields()[static_cast<std::size_t>(index)].width)) {}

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

// Takes only the field definition from the area, so the bytes may come from a record copy.
double DirectField::numberOf(std::string_view stored) const {
  return table::decodeField(area_->fields()[static_cast<std::size_t>(index_)], stored).number();
}

int DirectField::compareStored(std::string_view stored, const Comparable& limit) const {
  if (type_ == 'N' || std::holds_alternative<double>(limit))
    return freeform::compareWithLimit(
        type_ == 'N' ? Comparable(numberOf(stored)) : columnValue(values::Value(std::string(stored))), limit);
  // A text's comparison form is its value in capitals, made here in place of a new string (a
  // character field holds at most 254 bytes).
  const std::string_view value = stored;
  std::array<char, 256> upper{};
  const std::size_t n = std::min(value.size(), upper.size());
  for (std::size_t i = 0; i < n; ++i) upper[i] = values::upperAscii(value[i]);
  return compareTextWithLimit(std::string_view(upper.data(), n), std::get<std::string>(limit));
}

}  // namespace kv::freeform
