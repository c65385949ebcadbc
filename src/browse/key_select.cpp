// Key selection of the inventory tables (which search key belongs to the open index, and the
// "Select Key" list that opens another index file) and the first component of a compound index
// key.
#include "browse/key_select.h"

#include <algorithm>
#include <string>
#include <vector>

#include "screen/editor_settings.h"
#include "screen/form_keys.h"
#include "screen/pick_list.h"
#include "store/catalogue.h"
#include "store/file_access.h"
#include "table/field.h"

namespace kv::browse {

namespace {

// The keys of one table: the list item and the index file of each key, in key-number order.
// The last key also stands for any index key that none of the others has.
struct KeyChoice {
  const char* alias;  // in capitals
  int listTop;        // the list's top row
  std::vector<const char*> items;
  std::vector<std::string> files;
};

// The index files of a table as the catalogue lists them, so that the second software and
// hardware files are named in one place only.
std::vector<std::string> indexFiles(const char* table) {
  std::vector<std::string> files;
  if (const store::TableDef* def = store::findTable(table))
    for (const store::IndexDef& i : def->indexes) files.push_back(i.file);
  return files;
}

const KeyChoice* keyChoice(const std::string& alias) {
  static const std::vector<KeyChoice> choices = {
      {"SYSTEM", 16, {"System Number", "Serial Number", "Name"}, indexFiles("system")},
      {"SOFTWRE", 17, {"Product Name", "Program Type"}, indexFiles("softwre")},
      {"HARDWRE", 17, {"Product Name", "Device Type"}, indexFiles("hardwre")},
  };
  for (const KeyChoice& c : choices)
    if (alias == c.alias) return &c;
  return nullptr;
}

// The key number of the area's active index: the key whose index file has that expression
// (compared in capitals), else the last key.
int keyOfActiveIndex(const table::WorkArea& area, const KeyChoice& choice) {
  const int last = static_cast<int>(choice.items.size());
  if (area.order() < 1) return last;
  const std::string active = table::upperAscii(area.index(static_cast<std::size_t>(area.order() - 1)).expression());
  for (int k = 1; k < last; ++k) {
    const store::IndexDef* def = store::findIndex(choice.files[static_cast<std::size_t>(k - 1)]);
    if (def && table::upperAscii(def->expression) == active) return k;
  }
  return last;
}

int countOf(const std::string& s, char c) { return static_cast<int>(std::count(s.begin(), s.end(), c)); }
bool balanced(const std::string& s) { return countOf(s, '(') == countOf(s, ')'); }

}  // namespace

void FUNCTION10(std::string_view helpText, int& keyNumber, values::Value& searchValue) {
  if (!screen::ZKEYON()) return;  // a key selection is already running
  table::WorkArea* area = store::currentArea();
  if (!area) return;
  const KeyChoice* choice = keyChoice(table::upperAscii(area->alias()));
  if (!choice) return;

  const bool ask = keyNumber != 0;
  const bool atEof = area->eof();
  const std::uint32_t recno = area->recno();
  // With the key bar off the list does not move a form's field number.
  const bool keyBar = screen::ZBKEY(false);
  screen::ZKEYON(false);

  keyNumber = keyOfActiveIndex(*area, *choice);
  if (ask) {
    screen::PopArgs list;
    for (const char* item : choice->items) list.items.emplace_back(item);
    list.top = choice->listTop;
    list.left = 51;
    list.title = "Select Key";
    list.current = keyNumber;  // Esc gives it back
    list.escapable = true;
    list.width = 1;
    const int chosen = static_cast<int>(screen::ZPOP(list).number());
    if (chosen >= 1 && chosen <= static_cast<int>(choice->items.size())) keyNumber = chosen;
  }
  const auto file = static_cast<std::size_t>(keyNumber - 1);
  if (file < choice->files.size()) store::ZSETINDEX({choice->files[file]});
  searchValue = values::Value(std::string());

  screen::ZBKEY(keyBar, ask ? helpText : std::string_view());
  screen::ZKEYON(true);
  // Back on the record the browse stood on (at end of file when it stood there).
  if (store::currentArea() == area) {
    if (table::Status s = area->goTo(atEof ? 0 : recno); !s) store::reportFailure(s);
  }
}

// The key up to the ")" of its first ")+"; when that cuts a parenthesis open (a "+" inside a
// function call), further characters are taken until the parentheses balance or the key ends.
std::string APISEL1(std::string_view indexKey) {
  const std::string key(indexKey);
  const std::size_t cut = key.find(")+");
  if (cut == std::string::npos) return key;
  std::string s = key.substr(0, cut + 1);
  for (std::size_t next = cut + 1; !balanced(s) && next < key.size(); ++next) s += key[next];
  return s;
}

}  // namespace kv::browse
