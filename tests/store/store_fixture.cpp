/*
 * Fills tables and reads them back through an OtherStation made for the one call, apart from the
 * store the test itself drives.
 */
#include "store_fixture.h"

#include <gtest/gtest.h>

namespace kv::test {

std::vector<std::string> StoreFixture::rows(const std::string& table, const std::vector<std::string>& fields) {
  OtherStation reader(*sh.os.files);
  table::WorkArea* a = reader.open(table);
  // A table that cannot be opened gives the same empty list as one without visible records.
  return a ? shownRows(*a, fields, DateText::DayNumber) : std::vector<std::string>{};
}

std::uint32_t StoreFixture::visibleCount(const std::string& table) {
  return static_cast<std::uint32_t>(rows(table, {}).size());
}

void appendRecords(const std::string& table, const std::string& field, const std::vector<values::Value>& values) {
  OtherStation writer;
  table::WorkArea* a = writer.open(table, false);
  ASSERT_TRUE(a);
  for (const values::Value& v : values) {
    ASSERT_TRUE(a->appendBlank());
    ASSERT_TRUE(a->put(field, v));
    ASSERT_TRUE(a->write());
  }
}

}  // namespace kv::test
