#include "store_fixture.h"

#include <gtest/gtest.h>

#include "screen/draw.h"
#include "values/picture.h"

namespace kv::test {

namespace {
std::string text(const values::Value& v) {
  if (v.isText()) return screen::trimRight(v.text());
  if (v.isNumber()) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v.number());
    return buf;
  }
  if (v.isLogical()) return v.logical() ? "T" : "F";
  if (v.isDate()) return std::to_string(v.date().julian());
  return "";
}
}  // namespace

std::vector<std::string> StoreFixture::rows(const std::string& table, const std::vector<std::string>& fields) {
  table::Engine reader(*sh.shell.dataPath.files);
  table::OpenOptions options;
  options.shared = true;
  table::WorkArea* a = nullptr;
  table::Status s = reader.open(table, options, &a);
  EXPECT_TRUE(s) << s.message();
  std::vector<std::string> out;
  if (!s) return out;
  for (s = a->goTop(); s && !a->eof(); s = a->skip(1)) {
    std::string row;
    for (std::size_t i = 0; i < fields.size(); ++i) row += (i ? "|" : "") + text(a->value(fields[i]));
    out.push_back(row);
  }
  return out;
}

std::uint32_t StoreFixture::visibleCount(const std::string& table) { return static_cast<std::uint32_t>(rows(table, {}).size()); }

table::WorkArea* OtherStation::open(const std::string& table, bool shared) {
  table::OpenOptions options;
  options.shared = shared;
  table::WorkArea* a = nullptr;
  table::Status s = engine.open(table, options, &a);
  EXPECT_TRUE(s) << s.message();
  return a;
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
