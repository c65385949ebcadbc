#include "support/data_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "screen/draw.h"
#include "screen/settings.h"
#include "store/data_path.h"
#include "store/file_access.h"
#include "store/file_creation.h"
#include "store/catalogue.h"
#include "values/picture.h"

namespace kv::test {

namespace {

std::string shown(const values::Value& v) {
  if (v.isText()) return screen::trimRight(v.text());
  if (v.isNumber()) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v.number());
    return buf;
  }
  if (v.isLogical()) return v.logical() ? "T" : "F";
  if (v.isDate()) return v.date().blank() ? "" : values::dateToStorage(v.date());
  return "";
}

table::WorkArea* openOther(table::Engine& engine, const std::string& table) {
  table::OpenOptions options;
  options.shared = true;
  table::WorkArea* a = nullptr;
  const table::Status s = engine.open(table, options, &a);
  EXPECT_TRUE(s) << s.message();
  return s ? a : nullptr;
}

}  // namespace

DataFixture::DataFixture() {
  sh.writeConfigFor("Tester");
  store::KOVAC();
  store::closeAllTables();
}

void DataFixture::networkMode() {
  sh.screen.settings.set(screen::slot::Network, true);
  store::setSharedOpening(true);
}

void DataFixture::add(const std::string& table, const std::vector<FieldValues>& records) {
  table::Engine other(*sh.shell.dataPath.files);
  table::WorkArea* a = openOther(other, table);
  ASSERT_TRUE(a);
  // Every index file of the table is kept up to date, as the program's own station would.
  if (const store::TableDef* def = store::findTable(table)) {
    std::vector<std::string> files;
    for (const store::IndexDef& i : def->indexes) files.push_back(i.file);
    ASSERT_TRUE(a->setIndexes(store::indexSpecs(files)));
  }
  for (const FieldValues& record : records) {
    ASSERT_TRUE(a->appendBlank());
    for (const auto& [field, value] : record) ASSERT_TRUE(a->put(field, value)) << field;
    ASSERT_TRUE(a->write());
    ASSERT_TRUE(a->unlockRecord());
  }
}

std::vector<std::string> DataFixture::rows(const std::string& table, const std::vector<std::string>& fields) {
  table::Engine reader(*sh.shell.dataPath.files);
  table::WorkArea* a = openOther(reader, table);
  std::vector<std::string> out;
  if (!a) return out;
  for (table::Status s = a->goTop(); s && !a->eof(); s = a->skip(1)) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) line += (i ? "|" : "") + shown(a->value(fields[i]));
    out.push_back(line);
  }
  return out;
}

bool DataFixture::runScreen(const std::function<void()>& screen) {
  try {
    screen();
    return true;
  } catch (const platform::ScriptEnded&) {
    return false;
  }
}

}  // namespace kv::test
