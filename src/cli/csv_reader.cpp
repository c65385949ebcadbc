#include "cli/csv_reader.h"

#include <csv.h>

namespace kv::cli {

// The parser's callbacks keep the current line: every CR, LF or CR LF outside a field ends a
// line (CSV_REPALL_NL reports each of them), and so does every one inside a field's quotes.
class CsvReader::Parser {
 public:
  explicit Parser(char delimiter) {
    ok_ = csv_init(&p_, CSV_STRICT | CSV_STRICT_FINI | CSV_REPALL_NL) == 0;
    if (!ok_) return;
    csv_set_space_func(&p_, noSpace);
    csv_set_delim(&p_, static_cast<unsigned char>(delimiter));
  }
  ~Parser() {
    if (ok_) csv_free(&p_);
  }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  std::deque<CsvRow> rows;

  // Parses the next bytes of the text; false with *error when they are not well-formed CSV.
  bool feed(std::string_view bytes, std::string* error) {
    if (!started(error)) return false;
    const std::size_t done = csv_parse(&p_, bytes.data(), bytes.size(), onField, onRow, this);
    if (done == bytes.size()) return true;
    return fail(false, error);
  }
  // The end of the text.
  bool finish(std::string* error) {
    if (!started(error)) return false;
    if (csv_fini(&p_, onField, onRow, this) == 0 && csv_error(&p_) == CSV_SUCCESS) return true;
    return fail(true, error);
  }

  // A row the reader's caller is done with: its fields' room serves a row to come.
  void giveBack(CsvRow&& row) {
    if (spare_.size() < 4) spare_.push_back(std::move(row));
  }

 private:
  bool started(std::string* error) {
    if (!ok_) *error = "cannot start the CSV reader";
    return ok_;
  }
  bool fail(bool atEnd, std::string* error) {
    // The failing field starts on the line counted so far (the line breaks of every field
    // before it are counted).
    const int code = csv_error(&p_);
    *error =
        "line " + std::to_string(line_) + ": " +
        (code == CSV_EPARSE ? (atEnd ? "a quoted field is not closed before the end of the file"
                                     : "a quote is out of place (quotes go around a whole field, doubled inside it)")
                            : csv_strerror(code));
    return false;
  }

  void field(const char* data, std::size_t len) {
    if (used_ == 0) row_.line = line_;
    std::string_view f(data ? data : "", data ? len : 0);
    for (std::size_t i = 0; i < f.size(); ++i) {
      if (f[i] == '\n' || (f[i] == '\r' && (i + 1 == f.size() || f[i + 1] != '\n'))) ++line_;
    }
    if (used_ < row_.fields.size()) row_.fields[used_].assign(f);
    else row_.fields.emplace_back(f);
    ++used_;
    afterCr_ = false;
  }
  void end(int c) {
    if (c == '\n' && afterCr_) {
      afterCr_ = false;  // the LF of a CR LF
    } else if (c == '\n' || c == '\r') {
      ++line_;
      afterCr_ = c == '\r';
    }
    if (used_ == 0) return;
    row_.fields.resize(used_);
    used_ = 0;
    bool blank = true;
    for (const auto& f : row_.fields) blank = blank && f.empty();
    if (blank) return;
    rows.push_back(std::move(row_));
    if (spare_.empty()) {
      row_ = CsvRow{};
    } else {
      row_ = std::move(spare_.back());
      spare_.pop_back();
    }
  }

  static void onField(void* data, std::size_t len, void* self) {
    static_cast<Parser*>(self)->field(static_cast<const char*>(data), len);
  }
  static void onRow(int c, void* self) { static_cast<Parser*>(self)->end(c); }
  static int noSpace(unsigned char) { return 0; }

  csv_parser p_{};
  bool ok_ = false;
  CsvRow row_;  // the row being read: its first used_ fields
  std::size_t used_ = 0;
  std::vector<CsvRow> spare_;
  long line_ = 1;
  bool afterCr_ = false;  // the last thing seen was a CR outside a field
};

CsvReader::CsvReader(platform::File& file, char delimiter, bool byteOrderMark)
    : file_(file), parser_(std::make_unique<Parser>(delimiter)), byteOrderMark_(byteOrderMark) {}

CsvReader::~CsvReader() = default;

bool CsvReader::next(CsvRow* row, std::string* error) {
  error->clear();
  static constexpr std::size_t kChunk = 1 << 16;
  std::string chunk;
  while (parser_->rows.empty() && !ended_) {
    chunk.resize(kChunk);
    std::size_t got = 0;
    if (platform::IoResult r = file_.read(offset_, kChunk, chunk.data(), &got); !r) {
      *error = r.message;
      return false;
    }
    chunk.resize(got);
    addToDigest(chunk);
    std::string_view bytes = chunk;
    if (offset_ == 0 && byteOrderMark_ && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    offset_ += got;
    if (got == 0) {
      ended_ = true;
      if (!parser_->finish(error)) return false;
    } else if (!parser_->feed(bytes, error)) {
      return false;
    }
  }
  if (parser_->rows.empty()) return false;
  std::swap(*row, parser_->rows.front());
  parser_->giveBack(std::move(parser_->rows.front()));
  parser_->rows.pop_front();
  return true;
}

// Eight bytes at a time, as the file's offsets group them (whatever sizes the reads return):
// each step is a one-to-one mapping of the digest for given bytes and of the bytes for a given
// digest, so a file that differs in any one group of eight bytes always digests differently.
namespace {
constexpr std::uint64_t kDigestPrime = 0x100000001b3ull;
std::uint64_t digestStep(std::uint64_t digest, std::uint64_t word) {
  const std::uint64_t m = (digest ^ word) * kDigestPrime;
  return (m << 31) | (m >> 33);
}
}  // namespace

void CsvReader::addToDigest(std::string_view bytes) {
  std::size_t i = 0;
  for (; i < bytes.size() && (pendingBytes_ != 0 || bytes.size() - i < 8); ++i) {
    pending_ |= std::uint64_t(static_cast<unsigned char>(bytes[i])) << (8 * pendingBytes_);
    if (++pendingBytes_ == 8) {
      digest_ = digestStep(digest_, pending_);
      pending_ = 0;
      pendingBytes_ = 0;
    }
  }
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word = 0;
    for (std::size_t k = 0; k < 8; ++k) word |= std::uint64_t(static_cast<unsigned char>(bytes[i + k])) << (8 * k);
    digest_ = digestStep(digest_, word);
  }
  for (; i < bytes.size(); ++i) {
    pending_ |= std::uint64_t(static_cast<unsigned char>(bytes[i])) << (8 * pendingBytes_);
    ++pendingBytes_;
  }
}

std::uint64_t CsvReader::digest() const {
  // The bytes past the last group of eight, with their count (below eight: the top byte is free).
  return pendingBytes_ == 0 ? digest_ : digestStep(digest_, pending_ ^ (std::uint64_t(pendingBytes_) << 56));
}

bool parseCsv(std::string_view text, std::vector<CsvRow>* rows, std::string* error, char delimiter) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  rows->clear();
  CsvReader::Parser p(delimiter);
  const bool ok = p.feed(text, error) && p.finish(error);
  if (ok) rows->assign(std::make_move_iterator(p.rows.begin()), std::make_move_iterator(p.rows.end()));
  return ok;
}

}  // namespace kv::cli
