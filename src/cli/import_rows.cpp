#include "cli/import_rows.h"

#include <charconv>
#include <map>

#include "freeform/csv_text.h"
#include "values/date.h"
#include "values/number_format.h"
#include "values/text_case.h"

namespace kv::cli {

namespace {

std::string_view trimmed(std::string_view s) {
  auto b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

std::string_view trimRight(std::string_view s) {
  auto e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string_view() : s.substr(0, e + 1);
}

// How a field of a row is converted to its stored form; "" on success, else what is wrong.
using Converted = std::string;

std::string numberLimit(const table::FieldDef& f) {
  std::string nines(static_cast<std::size_t>(f.integerWidth()), '9');
  if (f.decimals > 0) nines += "." + std::string(static_cast<std::size_t>(f.decimals), '9');
  return nines;
}

Converted toNumber(const table::FieldDef& f, std::string_view text, std::string* stored) {
  std::string_view t = trimmed(text);
  if (t.empty()) {
    *stored = std::string(static_cast<std::size_t>(f.width), ' ');
    return {};
  }
  std::size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
  std::size_t digits = 0, decimals = 0, significantDecimals = 0;
  bool point = false;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (c >= '0' && c <= '9') {
      ++digits;
      if (point) {
        ++decimals;
        if (c != '0') significantDecimals = decimals;
      }
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return "\"" + std::string(t) + "\" is not a number";
    }
  }
  if (digits == 0) return "\"" + std::string(t) + "\" is not a number";
  // Zeros past the field's decimals change nothing; other digits there would be lost.
  if (significantDecimals > static_cast<std::size_t>(f.decimals))
    return f.decimals == 0 ? "\"" + std::string(t) + "\" has decimals; the field holds whole numbers"
                           : "\"" + std::string(t) + "\" has more than " + std::to_string(f.decimals) + " decimals";
  std::string_view number = t[0] == '+' ? t.substr(1) : t;
  double v = 0;
  auto [p, ec] = std::from_chars(number.data(), number.data() + number.size(), v);
  if (ec != std::errc() || p != number.data() + number.size()) return "\"" + std::string(t) + "\" is not a number";
  *stored = values::formatNumber(v, f.width, f.decimals);
  if (stored->find('*') != std::string::npos)
    return "\"" + std::string(t) + "\" does not fit the field (at most " + numberLimit(f) + ")";
  return {};
}

Converted toDate(std::string_view text, std::string* stored) {
  std::string_view t = trimmed(text);
  if (t.empty()) {
    *stored = std::string(8, ' ');
    return {};
  }
  std::string digits;
  if (t.size() == 10 && t[4] == '-' && t[7] == '-')
    digits = std::string(t.substr(0, 4)) + std::string(t.substr(5, 2)) + std::string(t.substr(8, 2));
  else if (t.size() == 8) digits = std::string(t);
  bool ok = digits.size() == 8 && digits.find_first_not_of("0123456789") == std::string::npos;
  if (ok) {
    int y = std::stoi(digits.substr(0, 4)), m = std::stoi(digits.substr(4, 2)), d = std::stoi(digits.substr(6, 2));
    ok = values::Date::fromYmd(y, m, d).has_value() && y >= 1;
  }
  if (!ok) return "\"" + std::string(t) + "\" is not a date (YYYY-MM-DD)";
  *stored = digits;
  return {};
}

Converted toLogical(std::string_view text, std::string* stored) {
  std::string t = values::lowerAscii(std::string(trimmed(text)));
  if (t.empty()) *stored = " ";
  else if (t == "t" || t == "y" || t == ".t." || t == "true" || t == "yes") *stored = "T";
  else if (t == "f" || t == "n" || t == ".f." || t == "false" || t == "no") *stored = "F";
  else return "\"" + std::string(trimmed(text)) + "\" is not a logical value (T or F)";
  return {};
}

Converted toText(const table::FieldDef& f, std::string_view text, std::string* stored) {
  if (text.find_first_of("\r\n") != std::string_view::npos) return "holds a line break (only memo fields may)";
  std::string_view t = trimRight(text);
  if (t.size() > static_cast<std::size_t>(f.width))
    return std::to_string(t.size()) + " characters; the field holds " + std::to_string(f.width);
  *stored = std::string(t);
  stored->resize(static_cast<std::size_t>(f.width), ' ');
  return {};
}

// A lookup of one field: the codes on file, where a missing one goes with --add-codes (nullptr
// when it cannot be added), and how the message names it.
struct Lookup {
  const std::set<std::string>* onFile;
  std::vector<std::string>* addTo;
  const char* what;
};

}  // namespace

std::string codeKey(std::string_view code) { return values::upperAscii(trimmed(code)); }

References referencesOf(const std::string& table) {
  References r;
  if (table == "softwre") r = {true, true, false, true};
  if (table == "hardwre") r = {true, false, true, true};
  if (table == "vendor") r.vendors = true;
  return r;
}

ImportPlan planImport(const std::string& table, const table::FieldList& fields, const std::vector<CsvRow>& rows,
                      const OnFile& onFile, bool addCodes) {
  ImportPlan plan;
  if (rows.empty()) {
    plan.problems.push_back("line 1: the file is empty; it needs a header row naming fields of " + table);
    return plan;
  }

  // The header: every column names a field of the table, once.
  const CsvRow& header = rows.front();
  std::vector<int> column;  // field index of each column
  std::map<int, std::size_t> named;
  for (std::size_t c = 0; c < header.fields.size(); ++c) {
    std::string name(trimmed(header.fields[c]));
    const std::string at = "line " + std::to_string(header.line) + ", column " + std::to_string(c + 1) + ": ";
    int f = table::findField(fields, name);
    if (name.empty()) plan.problems.push_back(at + "the header names no field");
    else if (f < 0) plan.problems.push_back(at + "\"" + name + "\" is no field of " + table);
    else if (named.count(f)) plan.problems.push_back(at + "field " + values::lowerAscii(name) + " is named twice");
    else named[f] = c;
    column.push_back(f);
  }
  if (!plan.problems.empty()) return plan;

  // Lookups by field of this table.
  std::map<int, Lookup> lookups;
  std::set<std::string> addedTypes, addedHtypes, addedVendors;
  auto lookup = [&](const char* field, const std::set<std::string>* set, std::vector<std::string>* addTo,
                    const char* what) {
    int f = table::findField(fields, field);
    if (f >= 0) lookups[f] = Lookup{set, addCodes ? addTo : nullptr, what};
  };
  if (table == "softwre" || table == "hardwre") {
    lookup("sys_no", &onFile.systems, nullptr, "system");
    lookup("vendor", &onFile.vendors, &plan.codes.vendors, "vendor");
  }
  if (table == "softwre") lookup("ptype", &onFile.softwareTypes, &plan.codes.softwareTypes, "program type");
  if (table == "hardwre") lookup("dtype", &onFile.hardwareTypes, &plan.codes.hardwareTypes, "device type");
  std::map<std::vector<std::string>*, std::set<std::string>*> added = {{&plan.codes.vendors, &addedVendors},
                                                                       {&plan.codes.softwareTypes, &addedTypes},
                                                                       {&plan.codes.hardwareTypes, &addedHtypes}};
  const int vendorKey = table == "vendor" ? table::findField(fields, "vendor") : -1;
  std::map<std::string, long> newVendors;  // code -> line

  std::size_t recordLength = 1;
  for (const auto& f : fields) recordLength += static_cast<std::size_t>(f.width);
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const CsvRow& row = rows[r];
    const std::string line = "line " + std::to_string(row.line);
    if (row.fields.size() != header.fields.size()) {
      plan.problems.push_back(line + ": " + std::to_string(row.fields.size()) + " fields; the header names " +
                              std::to_string(header.fields.size()));
      continue;
    }
    NewRecord rec;
    rec.bytes.reserve(recordLength);
    rec.bytes = " ";
    std::vector<std::string> stored(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i)
      stored[i] = std::string(static_cast<std::size_t>(fields[i].width), ' ');
    for (std::size_t c = 0; c < row.fields.size(); ++c) {
      const int fi = column[c];
      const table::FieldDef& f = fields[static_cast<std::size_t>(fi)];
      const std::string at = line + ", field " + values::lowerAscii(f.name) + ": ";
      std::string why, text;
      if (table::Status s = freeform::strictCp437(row.fields[c], &text); !s) {
        plan.problems.push_back(at + s.message());
        continue;
      }
      std::string value;
      switch (f.type) {
        case 'N': why = toNumber(f, text, &value); break;
        case 'D': why = toDate(text, &value); break;
        case 'L': why = toLogical(text, &value); break;
        case 'M':
          // The apostrophe an export puts before a text a spreadsheet would take as a formula.
          if (!text.empty()) rec.memos.emplace_back(fi, freeform::memoLineBreaks(freeform::unguardedText(text)));
          continue;
        default: why = toText(f, freeform::unguardedText(text), &value); break;
      }
      if (!why.empty()) {
        plan.problems.push_back(at + why);
        continue;
      }
      stored[static_cast<std::size_t>(fi)] = value;

      const std::string key = codeKey(value);
      if (fi == vendorKey) {
        if (key.empty()) plan.problems.push_back(at + "a vendor code must not be empty");
        else if (onFile.vendors.count(key)) plan.problems.push_back(at + "vendor \"" + key + "\" is on file already");
        else if (auto it = newVendors.find(key); it != newVendors.end())
          plan.problems.push_back(at + "vendor \"" + key + "\" is given on line " + std::to_string(it->second) +
                                  " already");
        else newVendors[key] = row.line;
      }
      auto lk = lookups.find(fi);
      if (lk == lookups.end() || key.empty() || lk->second.onFile->count(key)) continue;
      if (!lk->second.addTo) {
        plan.problems.push_back(at + lk->second.what + " \"" + std::string(trimmed(value)) + "\" is not on file" +
                                (lk->second.onFile == &onFile.systems ? "" : " (--add-codes adds it)"));
      } else if (added[lk->second.addTo]->insert(key).second) {
        lk->second.addTo->push_back(std::string(trimmed(value)));
      }
    }
    for (const auto& s : stored) rec.bytes += s;
    plan.records.push_back(std::move(rec));
  }
  if (!plan.problems.empty()) {
    plan.records.clear();
    plan.codes = {};
  }
  return plan;
}

}  // namespace kv::cli
