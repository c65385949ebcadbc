// An inventory folder for the report generator's tests: the program id set, software records,
// printer configurations, dictionary columns and reports run straight to an output file whose
// pages and lines are read back.
#pragma once

#include <string>
#include <vector>

#include "freeform/definition.h"
#include "freeform/report_run.h"
#include "screen/draw.h"
#include "screen/settings.h"
#include "support/data_fixture.h"

namespace kv::test {

struct FreeformFixture : DataFixture {
  FreeformFixture() { screen::ZWINSTATIC(screen::slot::AppId, values::Value("KOVA")); }

  // A configuration printing to the screen or to a file, with three levels.
  void configuration(const std::string& id, int printer, std::array<int, 3> widths, std::array<int, 3> lengths,
                     const std::string& outfile = {}, bool browse = false) {
    FieldValues r = {{"pcno", values::Value(id)},
                     {"prnname", values::Value("Test " + id)},
                     {"printern", values::Value(printer)},
                     {"outfile", values::Value(outfile)},
                     {"browse", values::Value(browse)}};
    for (int i = 0; i < 3; ++i) {
      const std::string k = std::to_string(i + 1);
      r.emplace_back("prnw" + k, values::Value(widths[static_cast<std::size_t>(i)]));
      r.emplace_back("prnlen" + k, values::Value(lengths[static_cast<std::size_t>(i)]));
    }
    add("prnlist", {r});
  }

  // The dictionary column of a field, as adding it in the list of columns copies it.
  freeform::ColumnSpec column(const std::string& table, const std::string& field) {
    OtherStation reader(*this);
    table::WorkArea* a = reader.open("filespec");
    freeform::ColumnSpec c;
    if (!a) return c;
    (void)a->goTop();
    while (!a->eof()) {
      if (screen::trim(a->value("filename").text()) == table && screen::trim(a->value("field_name").text()) == field)
        return freeform::columnFromRecord(*a);
      (void)a->skip(1);
    }
    ADD_FAILURE() << "no dictionary row " << table << "." << field;
    return c;
  }

  // A report as another station stored it, its columns with the limits given ("lower|upper").
  void storedReport(const std::string& title, const std::string& identity, const std::vector<std::string>& fields,
                    const std::string& table = "softwre", const std::string& limits = "|",
                    const std::string& pcno = "TST") {
    add("apireps", {{{"program", values::Value("KOVA")},
                     {"filename", values::Value(table)},
                     {"title", values::Value(title)},
                     {"identity", values::Value(identity)},
                     {"pcno", values::Value(pcno)}}});
    std::vector<FieldValues> columns;
    for (const std::string& field : fields)
      columns.push_back(storedColumn(table, identity, field,
                                     {{"lowerlimit", values::Value(limits.substr(0, limits.find('|')))},
                                      {"upperlimit", values::Value(limits.substr(limits.find('|') + 1))}}));
    add("repspec", columns);
  }

  // The stored column (a repspec record) of report identity on field of table, as adding the
  // field to the report's columns stores it; extra fields (a total, limits) follow.
  FieldValues storedColumn(const std::string& table, const std::string& identity, const std::string& field,
                           const FieldValues& extra = {}) {
    const freeform::ColumnSpec c = column(table, field);
    FieldValues r = {{"program", values::Value("KOVA")},       {"filename", values::Value(table)},
                     {"identity", values::Value(identity)},    {"field_name", values::Value(c.fieldName)},
                     {"field_type", values::Value(c.type)},    {"field_len", values::Value(c.length)},
                     {"field_dec", values::Value(c.decimals)}, {"title", values::Value(c.title)},
                     {"phrase", values::Value(c.phrase)},      {"phrasel", values::Value(c.width)},
                     {"fieldexp", values::Value(c.fieldExp)},  {"fieldmask", values::Value(c.mask)}};
    r.insert(r.end(), extra.begin(), extra.end());
    return r;
  }

  freeform::FileEntry software() { return {"softwre", "", "Software Records", "softwre0", {}}; }

  // Runs without questions; the output file's pages (split at form feeds, which start a line of
  // their own), each a list of lines (ended by LF).
  std::vector<std::vector<std::string>> pages(const std::string& file) const {
    std::vector<std::vector<std::string>> out(1);
    const std::string text = sh.readFile(file);
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '\f') {
        if (!line.empty()) out.back().push_back(line);
        line.clear();
        out.emplace_back();
      } else if (c == '\n') {
        out.back().push_back(line);
        line.clear();
      } else {
        line += c;
      }
    }
    if (!line.empty()) out.back().push_back(line);  // a file's last line has its LF too
    return out;
  }
};

}  // namespace kv::test
