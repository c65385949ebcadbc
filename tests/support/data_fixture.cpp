/*
 * Makes the program's tables in a fresh folder and gives tests a second engine over the same files
 * to fill and read them. Records go in and come back through a short-lived OtherStation, so the
 * station whose screens are under test keeps its own open areas and positions. Reading back runs
 * from rows through shownRows to shownValue, which turns each value into text that a test can
 * compare.
 */
#include "support/data_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "screen/draw.h"
#include "screen/settings.h"
#include "store/catalogue.h"
#include "store/data_path.h"
#include "store/file_access.h"
#include "store/file_creation.h"
#include "values/date_format.h"

namespace kv::test {

std::string shownValue(const values::Value& v, DateText dates) {
  if (v.isText()) return screen::trimRight(v.text());
  if (v.isNumber()) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v.number());
    return buf;
  }
  if (v.isLogical()) return v.logical() ? "T" : "F";
  if (v.isDate()) {
    // A blank date gets its number here like any other; only the stored form turns it into "".
    if (dates == DateText::DayNumber) return std::to_string(v.date().julian());
    return v.date().blank() ? "" : values::dateToStorage(v.date());
  }
  return "";
}

std::vector<std::string> shownRows(table::WorkArea& area, const std::vector<std::string>& fields, DateText dates) {
  std::vector<std::string> out;
  // A failed move ends the loop just as the end of the file does, and the rows gathered so far are
  // returned.
  for (table::Status s = area.goTop(); s && !area.eof(); s = area.skip(1)) {
    std::string line;
    // The bar goes before every field but the first, so A, an empty text and 5 give A||5 and each
    // value keeps its place.
    for (std::size_t i = 0; i < fields.size(); ++i) line += (i ? "|" : "") + shownValue(area.value(fields[i]), dates);
    out.push_back(line);
  }
  return out;
}

OtherStation::OtherStation(DataFixture& f) : engine(*f.sh.os.files) {}

table::WorkArea* OtherStation::open(const std::string& table, bool shared, const std::vector<std::string>& indexFiles) {
  table::OpenOptions options;
  options.shared = shared;
  if (!indexFiles.empty()) options.indexes = store::indexSpecs(indexFiles);
  table::WorkArea* a = nullptr;
  const table::Status s = engine.open(table, options, &a);
  // EXPECT, not ASSERT: an ASSERT can only leave a function that returns nothing, and callers here
  // need the nullptr.
  EXPECT_TRUE(s) << table << ": " << s.message();
  return s ? a : nullptr;
}

table::WorkArea* OtherStation::openAt(const std::string& table, std::uint32_t recno) {
  table::WorkArea* a = open(table);
  // With no area goTo is not tried. When only goTo fails, the open area is still returned and the
  // failure is recorded.
  EXPECT_TRUE(a && a->goTo(recno)) << table << " record " << recno;
  return a;
}

DataFixture::DataFixture() {
  sh.writeConfigFor("Tester");
  store::KOVAC();
  store::closeAllTables();
}

void useNetworkMode(StationFixture& sh) { sh.screen.settings.set(screen::slot::Network, true); }

void DataFixture::networkMode() { useNetworkMode(sh); }

void DataFixture::add(const std::string& table, const std::vector<FieldValues>& records) {
  OtherStation other(*this);
  table::WorkArea* a = other.open(table);
  // ASSERT_TRUE leaves add only; the calling test goes on with the failure recorded.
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
  OtherStation reader(*this);
  table::WorkArea* a = reader.open(table);
  return a ? shownRows(*a, fields) : std::vector<std::string>{};
}

bool DataFixture::runScreen(const std::function<void()>& screen) {
  try {
    // Only the end of the key script is caught; other exceptions pass on to the test.
    screen();
    return true;
  } catch (const platform::ScriptEnded&) {
    return false;
  }
}

}  // namespace kv::test
