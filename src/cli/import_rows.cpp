/*
 * Checks CSV rows against a table's field definitions and builds the record bytes and memo texts
 * to be stored. RowChecker::header maps columns to fields and must succeed before row is used; row
 * then converts each value by field type and looks codes up through CodesOnFile. A converter
 * returns an empty string for success or the wording of the problem, which row completes with line
 * and field. A row goes on past a bad field so that its other problems are reported too. A failed
 * code lookup shows up only in OnFile::status, not in the row's own result.
 */
#include "cli/import_rows.h"

#include <algorithm>
#include <charconv>

#include "freeform/csv_text.h"
#include "values/date.h"
#include "values/number_format.h"
#include "values/text_case.h"

namespace kv::cli {

namespace {

// Strips blanks only, not tabs. The result points into s and is valid no longer than s is.
std::string_view trimmed(std::string_view s) {
  auto b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The cast matters where char is signed: bytes from 0x80 up would be negative there and pass the
// test.
bool isAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

std::string_view trimRight(std::string_view s) {
  auto e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string_view() : s.substr(0, e + 1);
}

// How a field of a row is converted to its stored form; "" on success, else what is wrong.
using Converted = std::string;

// An integer width of 5 with 2 decimals gives "99999.99".
std::string numberLimit(const table::FieldDef& f) {
  std::string nines(static_cast<std::size_t>(f.integerWidth()), '9');
  if (f.decimals > 0) nines += "." + std::string(static_cast<std::size_t>(f.decimals), '9');
  return nines;
}

// The text is scanned by hand first, which refuses forms std::from_chars would accept, such as
// "1e5" or "inf". A blank value is stored as blanks, not as zero.
Converted toNumber(const table::FieldDef& f, std::string_view text, std::string* stored) {
  std::string_view t = trimmed(text);
  if (t.empty()) {
    stored->assign(static_cast<std::size_t>(f.width), ' ');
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
        // Remembers the place of the last decimal that isn't zero. For a field with 1 decimal,
        // "12.50" gives 1 and passes, while "12.05" gives 2 and is refused.
        if (c != '0') significantDecimals = decimals;
      }
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return "\"" + std::string(t) + "\" is not a number";
    }
  }
  // Catches a sign or a point standing alone.
  if (digits == 0) return "\"" + std::string(t) + "\" is not a number";
  // Zeros past the field's decimals change nothing; other digits there would be lost.
  if (significantDecimals > static_cast<std::size_t>(f.decimals))
    return f.decimals == 0 ? "\"" + std::string(t) + "\" has decimals; the field holds whole numbers"
                           : "\"" + std::string(t) + "\" has more than " + std::to_string(f.decimals) + " decimals";
  // std::from_chars accepts a leading minus but no plus.
  std::string_view number = t[0] == '+' ? t.substr(1) : t;
  double v = 0;
  auto [p, ec] = std::from_chars(number.data(), number.data() + number.size(), v);
  if (ec != std::errc() || p != number.data() + number.size()) return "\"" + std::string(t) + "\" is not a number";
  *stored = values::formatNumber(v, f.width, f.decimals);
  // An asterisk in the formatted number is taken as the sign that it didn't fit the width.
  if (stored->find('*') != std::string::npos)
    return "\"" + std::string(t) + "\" does not fit the field (at most " + numberLimit(f) + ")";
  return {};
}

Converted toDate(std::string_view text, std::string* stored) {
  std::string_view t = trimmed(text);
  if (t.empty()) {
    stored->assign(8, ' ');
    return {};
  }
  // YYYY-MM-DD or YYYYMMDD, as the eight digits stored.
  char digits[8];
  bool ok = false;
  // Only the length and the two dashes are tested here; the loop below checks that the rest are
  // digits. "2024-03-05" is gathered as "20240305".
  if (t.size() == 10 && t[4] == '-' && t[7] == '-') {
    t.copy(digits, 4, 0);
    t.copy(digits + 4, 2, 5);
    t.copy(digits + 6, 2, 8);
    ok = true;
  } else if (t.size() == 8) {
    t.copy(digits, 8, 0);
    ok = true;
  }
  for (std::size_t i = 0; ok && i < 8; ++i) ok = digits[i] >= '0' && digits[i] <= '9';
  if (ok) {
    auto number = [&](std::size_t at, std::size_t n) {
      int v = 0;
      for (std::size_t i = at; i < at + n; ++i) v = v * 10 + (digits[i] - '0');
      return v;
    };
    const int y = number(0, 4), m = number(4, 2), d = number(6, 2);
    // Year 0000 is refused even if fromYmd would take it.
    ok = values::Date::fromYmd(y, m, d).has_value() && y >= 1;
  }
  if (!ok) return "\"" + std::string(t) + "\" is not a date (YYYY-MM-DD)";
  stored->assign(digits, 8);
  return {};
}

Converted toLogical(std::string_view text, std::string* stored) {
  std::string_view given = trimmed(text);
  char lower[6] = {};
  if (given.size() < sizeof lower)
    for (std::size_t i = 0; i < given.size(); ++i) lower[i] = values::lowerAscii(given[i]);
  // The longest word accepted has 5 letters. A longer text isn't copied, and the view then covers
  // six zero bytes, which equal none of the words, so it ends in the error.
  const std::string_view t(lower, given.size() < sizeof lower ? given.size() : sizeof lower);
  if (t.empty()) *stored = " ";
  else if (t == "t" || t == "y" || t == ".t." || t == "true" || t == "yes") *stored = "T";
  else if (t == "f" || t == "n" || t == ".f." || t == "false" || t == "no") *stored = "F";
  else return "\"" + std::string(trimmed(text)) + "\" is not a logical value (T or F)";
  return {};
}

Converted toText(const table::FieldDef& f, std::string_view text, std::string* stored) {
  // Compared byte by byte: a search for either of two characters looks each byte up in the pair.
  for (char c : text)
    if (c == '\r' || c == '\n') return "holds a line break (only memo fields may)";
  // Trailing blanks don't count against the width, since the padding would add them anyway;
  // leading blanks are kept and do count. The text is in code page 437 by now, so one byte is one
  // character.
  std::string_view t = trimRight(text);
  if (t.size() > static_cast<std::size_t>(f.width))
    return std::to_string(t.size()) + " characters; the field holds " + std::to_string(f.width);
  stored->assign(t);
  stored->resize(static_cast<std::size_t>(f.width), ' ');
  return {};
}

}  // namespace

// The form in which codes are compared: " Acme " and "ACME" both become "ACME". Keys given to
// CodesOnFile::has must be in this form.
std::string codeKey(std::string_view code) { return values::upperAscii(trimmed(code)); }

// Gives the same result as codeKey but reuses the room of out, as it runs for every looked-up
// field of every row.
void codeKeyInto(std::string_view code, std::string* out) {
  out->assign(trimmed(code));
  for (char& c : *out) c = values::upperAscii(c);
}

// The answers remembered at most: about 100 bytes each.
constexpr std::size_t kSeenCodes = std::size_t(1) << 12;

// Clearing area_ makes has answer from the set in memory, without touching the table again.
table::Status CodesOnFile::readAll(table::WorkArea& area, const char* field) {
  area_ = nullptr;
  return area.scanVisible([&](std::uint32_t, const values::FieldSource& rec) {
    if (auto v = rec.field(field); v && v->isText()) all_.insert(codeKey(v->text()));
    return true;
  });
}

// Makes has seek in the index instead. The area is kept by address and must outlive its use here;
// order counts from 1.
void CodesOnFile::seekIn(table::WorkArea& area, int order) {
  area_ = &area;
  order_ = order;
}

// Tries the last answer, then the remembered ones, and only then the index. A false may also mean
// that the seek failed, so status has to be checked before a missing code is believed.
bool CodesOnFile::has(const std::string& key) {
  if (!area_) return all_.count(key) > 0;
  // Files often name one code on many rows in a run.
  if (!last_.empty() && key == last_) return lastFound_;
  if (auto it = seen_.find(key); it != seen_.end()) {
    last_ = key;
    lastFound_ = it->second;
    return lastFound_;
  }
  // The index key is the stored code in capitals, padded with blanks; a code longer than the key
  // is on no record (a seek would take its first characters only).
  bool found = false;
  if (key.size() <= static_cast<std::size_t>(area_->index(static_cast<std::size_t>(order_ - 1)).keyWidth())) {
    table::Status s = area_->order() == order_ ? table::Status::success() : area_->setOrder(order_);
    // A table the import changes is written after the reading: no hold may stand then.
    if (s && !held_ && !area_->inTransaction()) {
      s = area_->holdReads();
      held_ = s.isOk();
    }
    if (s) s = area_->seek(key, table::SeekMode::Exact);
    if (!s) {
      // Keeps the first failure, not later ones that may follow from it. The answer isn't
      // remembered, so the same key is sought again next time.
      if (failed_) failed_ = s;
      return false;
    }
    found = area_->found();
  }
  // Emptying the whole map at 4096 answers bounds the memory; the only cost is seeking some codes
  // again.
  if (seen_.size() >= kSeenCodes) seen_.clear();
  seen_.emplace(key, found);
  last_ = key;
  lastFound_ = found;
  return found;
}

// area_ is touched only when a hold stands, so this does nothing for codes read into memory, where
// area_ is null.
void CodesOnFile::pause() {
  if (held_) area_->releaseReads();
  held_ = false;
}

void OnFile::pause() {
  for (CodesOnFile* c : {&systems, &softwareTypes, &hardwareTypes, &vendors}) c->pause();
}

table::Status OnFile::status() const {
  for (const CodesOnFile* c : {&systems, &softwareTypes, &hardwareTypes, &vendors})
    if (!c->status()) return c->status();
  return table::Status::success();
}

// Has to cover the lookups RowChecker's constructor sets up: systems and vendors for both softwre
// and hardwre, plus the type codes of each. A table not named here keeps the defaults of
// References.
References referencesOf(const std::string& table) {
  References r;
  if (table == "softwre") r = {true, true, false, true};
  if (table == "hardwre") r = {true, false, true, true};
  if (table == "vendor") r.vendors = true;
  return r;
}

RowChecker::RowChecker(std::string table, const table::FieldList& fields, OnFile& onFile, bool addCodes,
                       platform::TextDecoder& decoder)
    : table_(std::move(table)), fields_(fields), onFile_(onFile), addCodes_(addCodes), decoder_(decoder) {
  // Starts with one blank for the byte before the first field, so the offsets agree with those
  // RecordMatcher works out.
  blank_ = " ";
  for (const auto& f : fields_) {
    offset_.push_back(blank_.size());
    blank_ += std::string(static_cast<std::size_t>(f.width), ' ');
  }
  // Without addCodes_ the list to add to is null, which makes an unknown code a problem in row.
  // The lookups hold addresses of this object's own members, so a copied or moved RowChecker would
  // still point into the old one.
  auto lookup = [&](const char* field, CodesOnFile* set, std::vector<std::string>* addTo, std::set<std::string>* added,
                    const char* what) {
    int f = table::findField(fields_, field);
    if (f >= 0) lookups_.emplace_back(f, Lookup{set, addCodes_ ? addTo : nullptr, added, what});
  };
  if (table_ == "softwre" || table_ == "hardwre") {
    // Has no list to add to, so an unknown system is a problem even with --add-codes.
    lookup("sys_no", &onFile_.systems, nullptr, nullptr, "system");
    lookup("vendor", &onFile_.vendors, &codes_.vendors, &addedVendors_, "vendor");
  }
  if (table_ == "softwre") lookup("ptype", &onFile_.softwareTypes, &codes_.softwareTypes, &addedTypes_, "program type");
  if (table_ == "hardwre") lookup("dtype", &onFile_.hardwareTypes, &codes_.hardwareTypes, &addedHtypes_, "device type");
}

// Tells about every wrong column before returning. After a false, row must not be called, because
// column_ may hold -1, which row would use as an index.
bool RowChecker::header(const CsvRow& header, const ProblemSink& problem) {
  bool ok = true;
  column_.clear();
  headerWidth_ = header.fields.size();
  for (std::size_t c = 0; c < header.fields.size(); ++c) {
    std::string name, why;
    // A name that can't be decoded is reported like an empty one.
    if (!decoder_.toUtf8(header.fields[c], &name, &why)) name.clear();
    name = std::string(trimmed(name));
    const std::string at = "line " + std::to_string(header.line) + ", column " + std::to_string(c + 1) + ": ";
    const int f = table::findField(fields_, name);
    std::string wrong;
    if (name.empty()) wrong = "the header names no field";
    else if (f < 0) wrong = "\"" + name + "\" is no field of " + table_;
    else if (std::find(column_.begin(), column_.end(), f) != column_.end())
      wrong = "field " + values::lowerAscii(name) + " is named twice";
    if (!wrong.empty()) {
      problem(at + wrong);
      ok = false;
    }
    // Wrong columns are stored too, which keeps positions in column_ equal to positions in the
    // file.
    column_.push_back(f);
  }
  return ok;
}

// On false, out is unfinished and must not be written.
bool RowChecker::row(const CsvRow& row, NewRecord* out, const ProblemSink& problem) {
  // The line's name is built only for a problem: most rows have none.
  auto line = [&] { return "line " + std::to_string(row.line); };
  // Returns before out is touched, so it still holds what the previous row left there.
  if (row.fields.size() != headerWidth_) {
    problem(line() + ": " + std::to_string(row.fields.size()) + " fields; the header names " +
            std::to_string(headerWidth_));
    return false;
  }
  bool ok = true;
  // Fields the header doesn't name stay blank in the record.
  out->bytes = blank_;
  out->memos.clear();
  for (std::size_t c = 0; c < row.fields.size(); ++c) {
    const int fi = column_[c];
    const table::FieldDef& f = fields_[static_cast<std::size_t>(fi)];
    auto fail = [&](const std::string& what) {
      problem(line() + ", field " + values::lowerAscii(f.name) + ": " + what);
      ok = false;
    };
    // Text in ASCII is the same in every input character set, in UTF-8 and in code page 437: it
    // needs no conversion.
    std::string_view text = row.fields[c];
    if (!isAscii(text)) {
      if (!decoder_.toUtf8(row.fields[c], &utf8_, &why_)) {
        fail(why_);
        continue;
      }
      if (table::Status s = freeform::strictCp437(utf8_, &text_); !s) {
        fail(s.message());
        continue;
      }
      // text now points into text_, which the next field outside ASCII overwrites; it is used up
      // before then.
      text = text_;
    }
    switch (f.type) {
      case 'N': why_ = toNumber(f, text, &value_); break;
      case 'D': why_ = toDate(text, &value_); break;
      case 'L': why_ = toLogical(text, &value_); break;
      case 'M':
        // The apostrophe an export puts before a text a spreadsheet would take as a formula.
        if (!text.empty()) out->memos.emplace_back(fi, freeform::memoLineBreaks(freeform::unguardedText(text)));
        // Goes on to the next column: a memo has no place in the record's bytes and no code
        // lookup.
        continue;
      default: why_ = toText(f, freeform::unguardedText(text), &value_); break;
    }
    if (!why_.empty()) {
      fail(why_);
      continue;
    }
    // value_ must be exactly as long as the field, or all later fields would shift. Numbers and
    // texts are made to the field's width; a date is always 8 bytes and a logical value 1.
    out->bytes.replace(offset_[static_cast<std::size_t>(fi)], value_.size(), value_);

    for (auto& [lf, lk] : lookups_) {
      if (lf != fi) continue;
      codeKeyInto(value_, &key_);
      // A blank code is allowed and refers to nothing.
      if (key_.empty() || lk.onFile->has(key_)) continue;
      if (!lk.addTo) {
        fail(std::string(lk.what) + " \"" + std::string(trimmed(value_)) + "\" is not on file" +
             (lk.onFile == &onFile_.systems ? "" : " (--add-codes adds it)"));
      } else if (lk.added->insert(key_).second) {
        lk.addTo->push_back(std::string(trimmed(value_)));
      }
    }
  }
  return ok;
}

}  // namespace kv::cli
