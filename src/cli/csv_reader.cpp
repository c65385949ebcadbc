#include "cli/csv_reader.h"

#include <csv.h>

namespace kv::cli {

namespace {

// The parser's callbacks keep the current line: every CR, LF or CR LF outside a field ends a
// line (CSV_REPALL_NL reports each of them), and so does every one inside a field's quotes.
struct Collector {
  std::vector<CsvRow>* rows = nullptr;
  CsvRow row;
  long line = 1;
  bool afterCr = false;  // the last thing seen was a CR outside a field

  void field(const char* data, std::size_t len) {
    if (row.fields.empty()) row.line = line;
    std::string_view f(data ? data : "", data ? len : 0);
    for (std::size_t i = 0; i < f.size(); ++i) {
      if (f[i] == '\n' || (f[i] == '\r' && (i + 1 == f.size() || f[i + 1] != '\n'))) ++line;
    }
    row.fields.emplace_back(f);
    afterCr = false;
  }
  void end(int c) {
    if (c == '\n' && afterCr) {
      afterCr = false;  // the LF of a CR LF
    } else if (c == '\n' || c == '\r') {
      ++line;
      afterCr = c == '\r';
    }
    if (row.fields.empty()) return;
    bool blank = true;
    for (const auto& f : row.fields) blank = blank && f.empty();
    if (!blank) rows->push_back(std::move(row));
    row = CsvRow{};
  }
};

void onField(void* data, std::size_t len, void* self) {
  static_cast<Collector*>(self)->field(static_cast<const char*>(data), len);
}
void onRow(int c, void* self) { static_cast<Collector*>(self)->end(c); }
int noSpace(unsigned char) { return 0; }

}  // namespace

bool parseCsv(std::string_view text, std::vector<CsvRow>* rows, std::string* error) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  csv_parser p;
  if (csv_init(&p, CSV_STRICT | CSV_STRICT_FINI | CSV_REPALL_NL) != 0) {
    *error = "cannot start the CSV reader";
    return false;
  }
  csv_set_space_func(&p, noSpace);
  rows->clear();
  Collector c;
  c.rows = rows;
  std::size_t done = csv_parse(&p, text.data(), text.size(), onField, onRow, &c);
  bool ok = done == text.size();
  if (ok) ok = csv_fini(&p, onField, onRow, &c) == 0 && csv_error(&p) == CSV_SUCCESS;
  if (!ok) {
    // The failing field starts on the line counted so far (the line breaks of every field
    // before it are counted).
    int code = csv_error(&p);
    *error = "line " + std::to_string(c.line) + ": " +
             (code == CSV_EPARSE ? (done == text.size()
                                        ? "a quoted field is not closed before the end of the file"
                                        : "a quote is out of place (quotes go around a whole field, doubled inside it)")
                                 : csv_strerror(code));
  }
  csv_free(&p);
  return ok;
}

}  // namespace kv::cli
