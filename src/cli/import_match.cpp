/*
 * Turns a row's field values into either an index key or a digest, uses that to narrow the table
 * to a few records, and then compares the stored fields. RecordMatcher::make settles on one of the
 * two ways, and find follows that choice for every row. find and sameAs both move the work area,
 * and the comparing helpers read whatever record it stands on, so positioning comes first. The
 * read hold that find takes lasts until pause or the destructor. SeenKeys works apart from the
 * table and knows only digests and line numbers.
 */
#include "cli/import_match.h"

#include <algorithm>

namespace kv::cli {

using table::Status;

namespace {

std::string upper(std::string_view s) { return table::upperAscii(s); }

// The fields of an index key made of fields as they are or in capitals ("UPPER(a)+UPPER(b)"),
// each a text field; empty for any other key.
std::vector<int> keyFieldsOf(const table::WorkArea& area, const std::string& expression) {
  std::vector<int> out;
  std::string e = upper(expression);
  e.erase(std::remove(e.begin(), e.end(), ' '), e.end());
  std::size_t at = 0;
  // The bound includes e.size(), so a "+" at the very end still yields an empty last part to look
  // up instead of being passed over.
  while (at <= e.size()) {
    std::size_t plus = e.find('+', at);
    std::string part = e.substr(at, plus == std::string::npos ? std::string::npos : plus - at);
    // "UPPER(A)" has 8 characters: substr(6, 1) leaves "A". The size test refuses "UPPER()", which
    // has nothing between the brackets.
    if (part.rfind("UPPER(", 0) == 0 && part.size() > 7 && part.back() == ')') part = part.substr(6, part.size() - 7);
    const int f = area.fieldIndex(part);
    if (f < 0 || area.fields()[static_cast<std::size_t>(f)].type != 'C') return {};
    out.push_back(f);
    if (plus == std::string::npos) break;
    at = plus + 1;
  }
  return out;
}

}  // namespace

// The closing shifts and multiplication carry the last bytes into the high bits. SeenKeys::home
// needs that, because it takes the slot from the top of a 128-bit product: with 1024 slots, a
// digest of 2^63 lands in slot 512.
std::uint64_t digestOf(std::string_view text) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : text) h = (h ^ c) * 0x100000001b3ull;
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  return h;
}

// Open addressing with linear probing, wrapping at the end of the slots. line must not be 0, since
// 0 marks an empty slot, and must fit 32 bits.
long SeenKeys::firstLine(std::uint64_t digest, long line) {
  // Growing before the search keeps at least one slot empty, without which the loop for a new
  // digest would not end. With 1024 slots the call that finds 819 in use grows them to 1536, even
  // if its key turns out to be a repeat.
  if ((used_ + 1) * 5 >= slots_.size() * 4) grow();
  for (std::size_t i = home(digest);; i = i + 1 == slots_.size() ? 0 : i + 1) {
    Slot& s = slots_[i];
    if (s.line == 0) {
      s = {digest, static_cast<std::uint32_t>(line)};
      ++used_;
      return 0;
    }
    if (s.digest == digest) return static_cast<long>(s.line);
  }
}

// A digest's home depends on the number of slots, so each used slot is placed anew. The digests
// are already distinct, so only a free slot is looked for.
void SeenKeys::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 1024 : old.size() + old.size() / 2, Slot{});
  for (const Slot& s : old) {
    if (s.line == 0) continue;
    std::size_t i = home(s.digest);
    while (slots_[i].line != 0) i = i + 1 == slots_.size() ? 0 : i + 1;
    slots_[i] = s;
  }
}

RecordMatcher::RecordMatcher(table::WorkArea& area, std::vector<int> fields, bool caseless)
    : area_(area), fields_(std::move(fields)), caseless_(caseless) {
  // Byte 0 of a record comes before the first field, as in RowChecker's blank record. Widths of 10
  // and 4 give offsets 1 and 11.
  std::size_t at = 1;
  for (const auto& f : area_.fields()) {
    offset_.push_back(at);
    at += static_cast<std::size_t>(f.width);
  }
}

Status RecordMatcher::make(table::WorkArea& area, std::vector<int> fields, bool caseless, bool indexes,
                           std::unique_ptr<RecordMatcher>* out) {
  std::unique_ptr<RecordMatcher> m(new RecordMatcher(area, std::move(fields), caseless));
  // The index whose key reads the most of the fields, and nothing else.
  for (std::size_t i = 0; indexes && i < area.indexCount(); ++i) {
    std::vector<int> key = keyFieldsOf(area, area.index(i).expression());
    bool covered = !key.empty();
    // An index that also reads a field outside the matching ones is of no use: the row would give
    // no value for that part of the key.
    for (int f : key) covered = covered && std::count(m->fields_.begin(), m->fields_.end(), f) > 0;
    // On a tie the earlier index stays. Fields the key doesn't read are compared by find
    // afterwards.
    if (covered && key.size() > m->keyFields_.size()) {
      m->keyFields_ = key;
      m->order_ = static_cast<int>(i) + 1;
      m->keyWidth_ = area.index(i).keyWidth();
    }
  }
  std::uint32_t records = 0;
  if (Status s = area.recordCount(&records); !s) return s;
  m->empty_ = records == 0;
  if (m->order_ == 0) {
    if (Status s = area.setOrder(0); !s) return s;
    m->digests_.reserve(records);
    std::vector<std::string> values(m->fields_.size());
    for (Status s = area.goTop(); !area.eof(); s = area.skip(1)) {
      if (!s) return s;
      for (std::size_t i = 0; i < m->fields_.size(); ++i)
        if (Status v = m->recordValue(m->fields_[i], &values[i]); !v) return v;
      m->digests_.push_back({digestOf(m->digestText(values)), area.recno()});
    }
    // Ordered by digest alone, so records sharing a digest come in no set order; find sorts those
    // by record number itself.
    std::sort(m->digests_.begin(), m->digests_.end(),
              [](const Entry& a, const Entry& b) { return a.digest < b.digest; });
  }
  *out = std::move(m);
  return Status::success();
}

// May be called at any time and repeatedly, as only a hold taken by find is released. The
// destructor calls it too, so the work area must outlive the matcher.
void RecordMatcher::pause() {
  if (held_) area_.releaseReads();
  held_ = false;
}

std::string RecordMatcher::how() const {
  if (order_ == 0) return "a digest of every record";
  std::string name = area_.index(static_cast<std::size_t>(order_ - 1)).path();
  // Without a "/" the search gives npos, and npos + 1 is 0, so the whole path is kept.
  name = name.substr(name.find_last_of('/') + 1);
  return "index " + name.substr(0, name.find('.'));
}

// Memo texts lie outside the record's bytes. RowChecker notes no empty memo, so a memo missing
// from the row compares as an empty text.
std::string RecordMatcher::rowValue(const NewRecord& rec, int field) const {
  const table::FieldDef& f = area_.fields()[static_cast<std::size_t>(field)];
  if (f.type == 'M') {
    for (const auto& [fi, text] : rec.memos)
      if (fi == field) return text;
    return {};
  }
  std::string v = rec.bytes.substr(offset_[static_cast<std::size_t>(field)], static_cast<std::size_t>(f.width));
  return caseless_ ? upper(v) : v;
}

Status RecordMatcher::recordValue(int field, std::string* out) const {
  const table::FieldDef& f = area_.fields()[static_cast<std::size_t>(field)];
  if (f.type == 'M') {
    values::Value v;
    if (Status s = area_.get(field, &v); !s) return s;
    *out = v.isText() ? v.text() : std::string();
    return Status::success();
  }
  *out = caseless_ ? upper(area_.stored(field)) : std::string(area_.stored(field));
  return Status::success();
}

// The lengths keep field borders apart: "ab","c" becomes "2:ab1:c", while "a","bc" becomes
// "1:a2:bc".
std::string RecordMatcher::digestText(const std::vector<std::string>& values) const {
  std::string text;
  for (const std::string& v : values) text += std::to_string(v.size()) + ":" + v;
  return text;
}

// Reads the record the area stands on and stops at the first difference. exact matters only for a
// caseless matcher, whose values are otherwise put in capitals first.
Status RecordMatcher::fieldsEqual(const NewRecord& rec, const std::vector<int>& fields, bool exact, bool* equal) const {
  *equal = true;
  std::string have;
  for (int f : fields) {
    if (Status s = recordValue(f, &have); !s) return s;
    std::string want = rowValue(rec, f);
    if (exact && caseless_) {
      // The stored bytes as they are, whatever the matching compares.
      const table::FieldDef& d = area_.fields()[static_cast<std::size_t>(f)];
      if (d.type != 'M') {
        have = std::string(area_.stored(f));
        want = rec.bytes.substr(offset_[static_cast<std::size_t>(f)], static_cast<std::size_t>(d.width));
      }
    }
    if (have != want) {
      *equal = false;
      return Status::success();
    }
  }
  return Status::success();
}

Status RecordMatcher::find(const NewRecord& rec, std::vector<std::uint32_t>* recnos) {
  recnos->clear();
  bool equal = false;
  if (empty_) return Status::success();
  if (order_ > 0) {
    key_.clear();
    for (int f : keyFields_)
      key_.append(rec.bytes, offset_[static_cast<std::size_t>(f)],
                  static_cast<std::size_t>(area_.fields()[static_cast<std::size_t>(f)].width));
    for (char& c : key_) c = table::upperAscii(c);
    // Brings the key to the index's width, so that it can be compared whole with the keys read
    // back below.
    key_.resize(static_cast<std::size_t>(keyWidth_), ' ');
    if (area_.order() != order_)
      if (Status s = area_.setOrder(order_); !s) return s;
    // Later calls reuse this hold until pause gives it up. Outside a transaction none is taken.
    if (!held_ && area_.inTransaction()) {
      if (Status s = area_.holdReads(); !s) return s;
      held_ = true;
    }
    if (Status s = area_.seek(key_, table::SeekMode::Exact); !s) return s;
    for (; area_.found() && !area_.eof() && recnos->size() < 2;) {
      if (Status s = area_.currentKey(order_, &at_); !s) return s;
      // Equal keys stand together in the index, so the first different one ends the search.
      if (at_ != key_) break;
      // The same key does not yet mean a match: it is in capitals and may leave out some of the
      // matching fields.
      if (Status s = fieldsEqual(rec, fields_, false, &equal); !s) return s;
      if (equal) recnos->push_back(area_.recno());
      if (Status s = area_.skip(1); !s) return s;
    }
    std::sort(recnos->begin(), recnos->end());
    return Status::success();
  }
  std::vector<std::string> values;
  for (int f : fields_) values.push_back(rowValue(rec, f));
  const std::uint64_t d = digestOf(digestText(values));
  auto range = std::equal_range(digests_.begin(), digests_.end(), Entry{d, 0},
                                [](const Entry& a, const Entry& b) { return a.digest < b.digest; });
  std::vector<std::uint32_t> candidates;
  for (auto it = range.first; it != range.second; ++it) candidates.push_back(it->recno);
  std::sort(candidates.begin(), candidates.end());
  for (std::uint32_t r : candidates) {
    if (recnos->size() == 2) break;
    if (Status s = area_.goTo(r); !s) return s;
    // goTo goes by number alone, so a record marked deleted has to be passed over here.
    if (area_.deleted()) continue;
    if (Status s = fieldsEqual(rec, fields_, false, &equal); !s) return s;
    if (equal) recnos->push_back(r);
  }
  return Status::success();
}

// Compares with exact set, so a record found by "abc" that holds "ABC" counts as different and the
// update is still needed.
Status RecordMatcher::sameAs(std::uint32_t recno, const NewRecord& rec, const std::vector<int>& columns, bool* same) {
  if (Status s = area_.goTo(recno); !s) return s;
  return fieldsEqual(rec, columns, true, same);
}

}  // namespace kv::cli
