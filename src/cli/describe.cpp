/*
 * Answers a question about one table: the catalogue names the table and its indexes, the opened
 * files give the fields, and a look in the data folder tells whether an index file is there. JSON
 * is built as one object and written as one line, while text goes out line by line.
 */
#include "cli/describe.h"

#include <cstdio>

#include "cli/export_csv.h"
#include "cli/json_output.h"

namespace kv::cli {

using table::Status;

namespace {

// Only the ASCII letters change, whatever the locale: "QTY_1" gives "qty_1", and other bytes pass
// through.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return s;
}

const char* typeName(char type) {
  switch (type) {
    case 'C': return "text";
    case 'N': return "number";
    case 'D': return "date";
    case 'L': return "logical";
    case 'M': return "memo";
    default: return "other";
  }
}

}  // namespace

int runDescribe(CliContext& cx, const std::string& table, Format format, std::ostream& out) {
  const store::TableDef* t = tableByName(cx, table);
  if (!t) return kExitCannotRun;
  TableFiles files;
  if (Status s = openTableFiles(cx, cx.path(t->name), &files); !s) {
    cx.messages << "kovasto: cannot describe " << t->name << ": " << s.message() << "\n";
    return exitStatusOf(s);
  }
  const table::FieldList& fields = files.dbf->fields();
  if (format == Format::Json) {
    nlohmann::ordered_json o = {{"table", t->name}};
    o["fields"] = nlohmann::ordered_json::array();
    for (const table::FieldDef& f : fields)
      o["fields"].push_back(
          {{"name", lower(f.name)}, {"type", std::string(1, f.type)}, {"width", f.width}, {"decimals", f.decimals}});
    // Made an array before the loop, so that a table without indexes shows [] instead of lacking
    // the key.
    o["indexes"] = nlohmann::ordered_json::array();
    for (const store::IndexDef& d : t->indexes)
      o["indexes"].push_back(
          {{"file", d.file + ".kvx"}, {"key", d.expression}, {"present", cx.files.exists(cx.path(d.file + ".kvx"))}});
    std::string line;
    appendJsonLine(line, o);
    out << line;
    return kExitOk;
  }
  out << t->name << ".dbf: " << fields.size() << " fields\n";
  // The heading takes 38 characters with its line break; snprintf cuts a line at 95 rather than
  // overrun.
  char line[96];
  std::snprintf(line, sizeof line, "  %-10s %-9s %5s %8s\n", "field", "type", "width", "decimals");
  out << line;
  for (const table::FieldDef& f : fields) {
    // The letter stays in front of the word, so types that share the word "other" can still be
    // told apart.
    const std::string type = std::string(1, f.type) + " " + typeName(f.type);
    std::snprintf(line, sizeof line, "  %-10s %-9s %5d %8d\n", lower(f.name).c_str(), type.c_str(), f.width,
                  f.decimals);
    out << line;
  }
  for (const store::IndexDef& d : t->indexes)
    out << "  index " << d.file << ".kvx: " << d.expression
        << (cx.files.exists(cx.path(d.file + ".kvx")) ? "" : " (missing: the program builds it on its next open)")
        << "\n";
  return kExitOk;
}

}  // namespace kv::cli
