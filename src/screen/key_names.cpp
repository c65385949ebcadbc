// The names prompts give keys ("Ent", "PgDn", "F5" ...) and back.
#include <array>
#include <cctype>
#include <string>

#include "screen/key_names.h"

#include "values/text_case.h"

namespace kv::screen {

namespace {

struct KeyName {
  std::string_view name;
  int code;
};

// F1 needs a table entry because the formula for the other function keys would give it 1 - 1 = 0,
// the value ZCKEYTOI returns for an unknown name.
constexpr std::array<KeyName, 11> kNames{{{"Ins", 22},
                                          {"Esc", 27},
                                          {"Del", 7},
                                          {"Ent", 13},
                                          {"Home", 1},
                                          {"End", 6},
                                          {"PgUp", 18},
                                          {"PgDn", 3},
                                          {"UpAr", 5},
                                          {"DnAr", 24},
                                          {"F1", 28}}};
// "F2" .. "F40" are the codes -1 .. -39: Fn is 1 - n.
constexpr int kFirstF = 2, kLastF = 40;

}  // namespace

std::string ZIKEYTOC(int code) {
  for (const KeyName& k : kNames)
    if (!k.name.empty() && k.code == code) return std::string(k.name);
  // Inverts 1 - n: code -4 gives 5 and so "F5", while code 0 gives 1, which is below kFirstF and
  // so has no name.
  const int n = 1 - code;
  if (n >= kFirstF && n <= kLastF) return "F" + std::to_string(n);
  return {};
}

int ZCKEYTOI(std::string_view name) {
  for (const KeyName& k : kNames)
    if (!k.name.empty() && values::equalNoCase(k.name, name)) return k.code;
  // At most two digits follow the letter, so n stays below 100 and cannot overflow.
  if (name.size() >= 2 && name.size() <= 3 && (name[0] == 'F' || name[0] == 'f')) {
    int n = 0;
    for (char c : name.substr(1)) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
      n = n * 10 + (c - '0');
    }
    // A leading zero is refused: "F5" gives -4, but "F05" gives 0, as does "F41".
    if (name[1] != '0' && n >= kFirstF && n <= kLastF) return 1 - n;
  }
  return 0;
}

}  // namespace kv::screen
