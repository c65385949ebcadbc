// The active key of the browse in progress and what is built on it: the range test, the width of
// the search field, the searches. With an index the searches are seeks; without one (the help
// topics are browsed that way) they read the table from the top in record order, which is the
// order such a browse shows.
#include "browse/browse_keys.h"

#include <algorithm>

#include "browse/browse_runtime.h"
#include "browse/key_select.h"
#include "screen/draw.h"
#include "screen/runtime.h"
#include "values/date_format.h"
#include "values/picture.h"
#include "values/text_case.h"

namespace kv::browse {

using values::Value;

namespace {

std::string keyOf(const values::FieldSource& record) {
  const BrowseState& s = br().state;
  if (!s.keyExpr) return {};
  Value v = s.keyExpr->eval({&record, screen::dateSettings()});
  if (v.isText()) return v.releaseText();
  if (v.isDate()) return values::dateToStorage(v.date());
  if (v.isNumber()) return values::formatValue(v, "", screen::dateSettings());
  return {};
}

}  // namespace

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

std::string keyValue() { return keyOf(br().state.area->fieldSource()); }

bool inRange() {
  const BrowseState& s = br().state;
  return s.limit.empty() || startsWith(keyValue(), s.limit);
}

void setActiveKey() {
  BrowseState& s = br().state;
  std::string key;
  if (s.hasIndex && s.area->order() > 0) {
    key = s.area->index(static_cast<std::size_t>(s.area->order() - 1)).expression();
    if (s.limit.empty() && key.find(")+") != std::string::npos) key = APISEL1(key);
  } else {
    key = s.searchPicture;
  }
  if (key == s.activeKey && (s.keyExpr || key.empty())) return;
  s.activeKey = key;
  s.keyExpr = values::Expression::compile(key, nullptr);
}

int keyWidth() { return static_cast<int>(keyValue().size()); }

std::string transPicture(std::string_view key) {
  std::size_t comma = key.find(',');
  if (comma == std::string_view::npos || comma + 2 > key.size()) return {};
  std::string_view rest = key.substr(comma + 2);  // after the comma and its quote
  if (rest.size() < 2) return {};
  return std::string(rest.substr(0, rest.size() - 2));
}

std::string searchKeyText(const Value& value) {
  if (value.isText()) return value.text();
  if (value.isNumber()) return values::formatValue(value, br().state.searchPicture, screen::dateSettings());
  if (value.isDate()) return values::dateToStorage(value.date());
  if (value.isLogical()) return value.logical() ? "T" : "F";
  return {};
}

bool findKey(const std::string& sought) {
  BrowseState& s = br().state;
  table::WorkArea& a = *s.area;
  if (s.hasIndex && a.order() > 0) {
    if (!a.seek(sought)) {
      goBeyondLast();
      return false;
    }
    return a.found();
  }
  // In record order the first match is the first record of a scan; the scan reads records in
  // large chunks and the area moves only once, onto the match.
  std::uint32_t match = 0;
  (void)a.scanVisible([&](std::uint32_t recno, const values::FieldSource& record) {
    if (!startsWith(keyOf(record), sought)) return true;
    match = recno;
    return false;
  });
  goBackTo(match);
  return match != 0;
}

std::uint32_t position() {
  const table::WorkArea& a = *br().state.area;
  return a.eof() ? 0 : a.recno();
}

void goBackTo(std::uint32_t recno) {
  table::WorkArea& a = *br().state.area;
  if (recno == 0 || !a.goTo(recno)) goBeyondLast();
}

void goBeyondLast() {
  table::WorkArea& a = *br().state.area;
  std::uint32_t count = 0;
  if (!a.recordCount(&count)) count = 0;
  (void)a.goTo(count + 1);
}

int waitingKey() { return screen::console().peekKey(); }
void takeKey() { (void)screen::console().readKey(0); }
void clearTypeAhead() { screen::console().clearKeys(); }

void putKeys(int key, int n) {
  for (int i = 0; i < n; ++i)
    if (!screen::console().putKey(key)) break;
}

void makeLastKey(int key) {
  platform::Console& con = screen::console();
  con.clearKeys();
  con.putKey(key);
  (void)con.readKey(0);
}

}  // namespace kv::browse
