#include "table/dbf_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <vector>

#include "platform/cp437.h"
#include "table/byte_order.h"
#include "table/regular_file.h"

namespace kv::table {

using platform::FileSystem;
using platform::LockResult;

namespace {

constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kDescriptorSize = 32;
constexpr char kTerminator = 0x0D;
constexpr char kEndMark = 0x1A;
constexpr unsigned char kCodePage437 = 0x01;

std::string dateBytes(platform::LocalDate d) {
  std::string s(3, '\0');
  // The year is one byte counted from 1900, so 2024 is stored as 124 and years outside 1900 to
  // 2155 are clamped.
  int yy = d.year - 1900;
  if (yy < 0) yy = 0;
  if (yy > 255) yy = 255;
  s[0] = static_cast<char>(yy);
  s[1] = static_cast<char>(d.month);
  s[2] = static_cast<char>(d.day);
  return s;
}

}  // namespace

std::string dbfHeader(const FieldList& fields, std::uint32_t count, platform::LocalDate today) {
  bool memo = false;
  // Starts at 1 for the deletion mark before the fields. Two fields of widths 10 and 8 give a
  // record length of 19 and a header length of 32 + 64 + 1 = 97.
  std::uint32_t recordLength = 1;
  for (const auto& f : fields) {
    recordLength += static_cast<std::uint32_t>(f.width);
    memo = memo || f.type == 'M';
  }
  std::string h(kHeaderSize, '\0');
  // The high bit says that a memo field exists; the low three bits are 3 in both cases, which is
  // what parse() tests.
  h[0] = static_cast<char>(memo ? 0x83 : 0x03);
  h.replace(1, 3, dateBytes(today));
  put32(h.data() + 4, count);
  put16(h.data() + 8, static_cast<std::uint16_t>(kHeaderSize + kDescriptorSize * fields.size() + 1));
  put16(h.data() + 10, static_cast<std::uint16_t>(recordLength));
  h[29] = static_cast<char>(kCodePage437);
  for (const auto& f : fields) {
    std::string d(kDescriptorSize, '\0');
    // At most ten bytes are copied, so the eleventh stays zero and ends the name.
    std::memcpy(d.data(), f.name.data(), std::min<std::size_t>(f.name.size(), 10));
    d[11] = f.type;
    d[16] = static_cast<char>(f.width);
    d[17] = static_cast<char>(f.decimals);
    h += d;
  }
  h += kTerminator;
  return h;
}

Status DbfFile::create(FileSystem& fs, const std::string& path, FieldList fields, platform::LocalDate today) {
  if (fields.empty()) return Status::invalid(path + ": a table needs at least one field");
  std::size_t width = 1;
  for (auto& f : fields) {
    Status s = normalizeField(&f);
    if (!s) return Status::invalid(path + ": " + s.message());
    width += static_cast<std::size_t>(f.width);
  }
  for (std::size_t i = 0; i < fields.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (fields[i].name == fields[j].name)
        return Status::invalid(path + ": field " + fields[i].name + " appears twice");
  if (width > 65535 || fields.size() > 1000) return Status::invalid(path + ": record too long");
  if (Status s = refuseSpecialFile(fs, path, "table"); !s) return s;
  std::unique_ptr<platform::File> file;
  if (auto r = fs.open(path, platform::OpenMode::Create, &file); !r) return io(r);
  std::string bytes = dbfHeader(fields, 0, today);
  bytes += kEndMark;
  if (auto r = file->write(0, bytes); !r) return io(r);
  return io(file->sync());
}

TableCodePage tableCodePage(unsigned char byte) {
  switch (byte) {
    case 0x00:
    case kCodePage437: return TableCodePage::Cp437;
    case 0x03:
    case 0x57:
    case 0x58:
    case 0x59: return TableCodePage::Windows1252;
    default: return TableCodePage::Other;
  }
}

Status DbfFile::open(FileSystem& fs, const std::string& path, bool readOnly, std::unique_ptr<DbfFile>* out) {
  if (Status s = requireRegularFile(fs, path, "table", "table " + path + " does not exist"); !s) return s;
  std::unique_ptr<DbfFile> t(new DbfFile);
  t->readOnly_ = readOnly;
  t->path_ = path;
  auto mode = readOnly ? platform::OpenMode::ReadOnly : platform::OpenMode::ReadWrite;
  if (auto r = fs.open(path, mode, &t->file_); !r) return io(r);
  std::uint64_t size = 0;
  if (auto r = t->file_->size(&size); !r) return io(r);
  if (Status s = t->parse(size); !s) return s;
  // Records are read one by one in whatever order an index gives: from a mapping of the file
  // each costs a copy instead of a system call.
  t->file_->mapReads();
  *out = std::move(t);
  return Status::success();
}

Status DbfFile::parse(std::uint64_t fileSize) {
  const std::string& p = path_;
  auto bad = [&](const std::string& why) { return Status::corrupt("table " + p + " is damaged: " + why); };
  if (fileSize < kHeaderSize + 1) return bad("the file is too short for a header");
  // The header and the field descriptors after it are read together where they fit in the first
  // 4096 bytes, as nearly all do: on a network file system each read is a round trip.
  std::string start(static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, 4096)), '\0');
  std::size_t got = 0;
  if (auto r = file_->read(0, start.size(), start.data(), &got); !r) return io(r);
  if (got < kHeaderSize) return bad("the header cannot be read");
  start.resize(got);
  const char* head = start.data();
  unsigned char version = static_cast<unsigned char>(head[0]);
  if ((version & 0x07) != 0x03) return bad("unknown version byte");
  count_ = get32(head + 4);
  codePage_ = static_cast<unsigned char>(head[29]);
  windows1252_ = tableCodePage(codePage_) == TableCodePage::Windows1252;
  headerLength_ = get16(head + 8);
  recordLength_ = get16(head + 10);
  if (headerLength_ < kHeaderSize + 1 || headerLength_ > fileSize)
    return bad("the header length does not fit the file");
  std::string desc;
  if (headerLength_ <= start.size()) {
    desc.assign(start, kHeaderSize, headerLength_ - kHeaderSize);
  } else {
    desc.assign(headerLength_ - kHeaderSize, '\0');
    if (auto r = file_->read(kHeaderSize, desc.size(), desc.data(), &got); !r) return io(r);
    if (got != desc.size()) return bad("the field descriptors cannot be read");
  }
  fields_.clear();
  offsets_.clear();
  std::size_t pos = 0, offset = 1;
  bool terminated = false;
  while (pos < desc.size()) {
    if (desc[pos] == kTerminator) {
      terminated = true;
      break;
    }
    if (pos + kDescriptorSize > desc.size()) break;
    const char* d = desc.data() + pos;
    FieldDef f;
    std::size_t n = 0;
    while (n < 11 && d[n] != '\0') ++n;
    f.name.assign(d, n);
    f.type = d[11];
    f.width = static_cast<unsigned char>(d[16]);
    f.decimals = static_cast<unsigned char>(d[17]);
    std::string name = f.name;
    if (Status s = normalizeField(&f); !s) return bad(s.message());
    if (f.width != static_cast<unsigned char>(d[16])) return bad("field " + name + " has a wrong width");
    // Two fields of one name cannot both be reached by name, and a rewrite could not create them.
    for (const auto& other : fields_)
      if (other.name == f.name) return bad("field " + f.name + " appears twice");
    fields_.push_back(f);
    offsets_.push_back(offset);
    offset += static_cast<std::size_t>(f.width);
    hasMemo_ = hasMemo_ || f.type == 'M';
    pos += kDescriptorSize;
  }
  if (!terminated) return bad("the field descriptors have no terminator");
  if (fields_.empty()) return bad("there are no fields");
  if (offset != recordLength_) return bad("the record length does not match the fields");
  std::uint64_t need = recordOffset(count_ + 1);
  if (need > fileSize) {
    // Another station may have appended between our size check and our header read: it writes
    // the record before the count, so the size taken after the count is the one to trust.
    std::uint64_t sizeNow = 0;
    if (auto r = file_->size(&sizeNow); !r) return io(r);
    if (need > sizeNow) return bad("the file is shorter than its record count says");
  }
  return Status::success();
}

// Both ends of a held count read the header's count as a shared open would, whatever this open is.
Status DbfFile::readCountFromHeader() {
  holdCount_ = false;
  const bool wasShared = shared_;
  shared_ = true;
  std::uint32_t count = 0;
  Status s = recordCount(&count);
  shared_ = wasShared;
  return s;
}

Status DbfFile::holdCount() {
  Status s = readCountFromHeader();
  if (s) holdCount_ = true;
  return s;
}

Status DbfFile::releaseCount() { return readCountFromHeader(); }

Status DbfFile::reachable() {
  // A lock call is answered for this very open. A size or a read may be answered through another
  // open of the same file (network reads go through a second, uncached one), which the client
  // opened again when the link came back, while this open and its locks stayed lost.
  if (file_->remote() && file_->test(0, 1, false) == platform::LockResult::Error)
    return Status::ioError(path_ + ": " + std::string(platform::kServerLost));
  std::uint64_t size = 0;
  return io(file_->size(&size));
}

Status DbfFile::recordCount(std::uint32_t* out) {
  if (shared_ && !holdCount_) {
    char buf[4];
    std::size_t got = 0;
    if (auto r = file_->read(4, 4, buf, &got); !r) return io(r);
    if (got != 4) return Status::corrupt("table " + path() + " is damaged: the header cannot be read");
    std::uint32_t count = get32(buf);
    if (count != count_) {
      // Another station appended (or packed): the file must hold what the header now says.
      std::uint64_t size = 0;
      if (auto r = file_->size(&size); !r) return io(r);
      if (recordOffset(count + 1) > size)
        return Status::corrupt("table " + path() + " is damaged: shorter than its record count");
      count_ = count;
    }
  }
  *out = count_;
  return Status::success();
}

Status DbfFile::recordsPastCount(std::uint32_t* total, std::uint32_t* live) {
  *total = *live = 0;
  std::uint32_t count = 0;
  if (Status s = recordCount(&count); !s) return s;
  std::uint64_t size = 0;
  if (auto r = file_->size(&size); !r) return io(r);
  const std::uint64_t end = recordOffset(count + 1);
  if (size < end + recordLength_) return Status::success();  // the usual case: at most the end mark
  std::uint64_t slots = (size - end) / recordLength_;
  slots = std::min<std::uint64_t>(slots, 0xFFFFFFF0u - count);
  constexpr std::uint64_t kChunk = 256 * 1024;
  const std::uint64_t perRead = std::max<std::uint64_t>(1, kChunk / recordLength_);
  std::string buf;
  for (std::uint64_t done = 0; done < slots;) {
    std::uint64_t n = std::min(perRead, slots - done);
    buf.resize(static_cast<std::size_t>(n * recordLength_));
    std::size_t got = 0;
    if (auto r = file_->read(end + done * recordLength_, buf.size(), buf.data(), &got); !r) return io(r);
    for (std::uint64_t i = 0; i < n; ++i) {
      if ((i + 1) * recordLength_ > got) return Status::success();
      char mark = buf[static_cast<std::size_t>(i * recordLength_)];
      if (mark != ' ' && mark != '*') return Status::success();  // not a record: the scan ends
      ++*total;
      if (mark == ' ') ++*live;
    }
    done += n;
  }
  return Status::success();
}

// An append starts right behind the counted records and would overwrite whatever lies there. It is
// therefore refused while one of those is live; leftovers marked deleted do not stop it.
Status DbfFile::checkAppend() {
  std::uint32_t past = 0, live = 0, count = 0;
  if (Status p = recordsPastCount(&past, &live); !p) return p;
  if (live == 0) return Status::success();
  if (Status s = recordCount(&count); !s) return s;
  return Status::corrupt("table " + path() + " holds " + std::to_string(live) + (live == 1 ? " record" : " records") +
                         " past the record count in its header (" + std::to_string(count) +
                         "): nothing is added until Reorganize/Sort recovers " + (live == 1 ? "it" : "them"));
}

namespace {

// FNV-1a, 64 bits: only to tell table states apart.
std::uint64_t stampOf(std::uint64_t h, const char* p, std::size_t n) {
  // h is the running value, so several pieces can be chained into one stamp by passing the last
  // result back in.
  for (std::size_t i = 0; i < n; ++i) {
    h ^= static_cast<unsigned char>(p[i]);
    h *= 0x100000001B3ull;
  }
  return h;
}

}  // namespace

// The header and the three records are read together, the records where the count last known
// puts them (on a network file system one round trip instead of four); only when the header
// tells another count are they read again where it puts them.
Status DbfFile::state(std::uint32_t* count, std::uint64_t* stamp) {
  char head[12] = {};
  std::string recs(3 * recordLength_, '\0');
  auto stampedAt = [&](std::uint32_t n) {
    const std::uint32_t at[3] = {1u, n / 2 + 1, n};
    std::array<platform::ReadRequest, 3> reads;
    for (std::size_t i = 0; i < 3; ++i)
      reads[i] = {recordOffset(at[i]), recordLength_, recs.data() + i * recordLength_, 0};
    return reads;
  };
  std::array<platform::ReadRequest, 4> first;
  first[0] = {0, sizeof head, head, 0};
  const auto guessed = stampedAt(count_);
  std::copy(guessed.begin(), guessed.end(), first.begin() + 1);
  if (auto r = file_->readMany(std::span<platform::ReadRequest>(first.data(), count_ > 0 ? 4 : 1)); !r) return io(r);
  if (first[0].got != sizeof head) return Status::corrupt("table " + path() + " is damaged: the header cannot be read");
  const std::uint32_t n = get32(head + 4);
  std::uint64_t h = stampOf(0xCBF29CE484222325ull, head, sizeof head);
  if (n > 0) {
    std::array<platform::ReadRequest, 3> reads = stampedAt(n);
    if (n == count_) {
      std::copy(first.begin() + 1, first.end(), reads.begin());
    } else if (auto r = file_->readMany(reads); !r) {
      return io(r);
    }
    for (const platform::ReadRequest& q : reads) {
      if (q.got != q.n) return Status::corrupt("table " + path() + " is damaged: shorter than its record count");
      h = stampOf(h, q.buf, q.n);
    }
  }
  *count = n;
  *stamp = h;
  return Status::success();
}

Status DbfFile::readSpan(std::uint32_t first, std::uint32_t n, std::uint32_t limit, std::string* out) {
  if (first < 1 || n > limit || first > limit - n + 1) {
    if (n == 1) return Status::invalid("table " + path() + ": no record " + std::to_string(first));
    return Status::invalid("table " + path() + ": no records " + std::to_string(first) + " to " +
                           std::to_string(std::uint64_t(first) + n - 1));
  }
  std::size_t bytes = static_cast<std::size_t>(n) * recordLength_;
  out->resize(bytes);
  std::size_t got = 0;
  std::uint64_t at = recordOffset(first);
  if (auto r = file_->read(at, bytes, out->data(), &got); !r) return io(r);
  if (got != bytes) {
    if (n == 1)
      return Status::corrupt("table " + path() + " is damaged: record " + std::to_string(first) + " is cut short");
    return Status::corrupt("table " + path() + " is damaged: records are cut short");
  }
  // Every byte of the records: the deletion marks, numbers, dates and memo references are
  // plain ASCII, which both code pages leave as it is.
  if (windows1252_) platform::cp1252ToCp437(*out);
  return Status::success();
}

// While the file is open shared the count only grows (only an exclusive open packs or zaps), so
// a record within the count last read is in the file; the header is read again only for one past it.
Status DbfFile::readRecord(std::uint32_t recno, std::string* out) { return readRecords(recno, 1, out); }

Status DbfFile::readRecords(std::uint32_t first, std::uint32_t n, std::string* out) {
  std::uint32_t count = count_;
  // Added in 64 bits so that a large n cannot wrap. With a count of 10, two records from 9 need no
  // header read; three from 9 reach 11 and do.
  if (std::uint64_t(first) + n - 1 > count_) {
    if (Status s = recordCount(&count); !s) return s;
  }
  return readSpan(first, n, count, out);
}

Status DbfFile::readRuns(std::span<RecordRun> runs) {
  std::uint32_t count = count_;
  std::uint64_t last = 0;
  for (const RecordRun& r : runs) last = std::max<std::uint64_t>(last, std::uint64_t(r.first) + r.n - 1);
  if (last > count_) {
    if (Status s = recordCount(&count); !s) return s;
  }
  std::vector<platform::ReadRequest> reads;
  std::vector<RecordRun*> read;
  for (RecordRun& r : runs) {
    if (r.first < 1 || r.n > count || r.first > count - r.n + 1) {
      r.status = Status::invalid("table " + path() + ": no record " + std::to_string(r.first));
      continue;
    }
    r.bytes.resize(static_cast<std::size_t>(r.n) * recordLength_);
    reads.push_back(
        {headerLength_ + static_cast<std::uint64_t>(r.first - 1) * recordLength_, r.bytes.size(), r.bytes.data(), 0});
    read.push_back(&r);
  }
  if (auto r = file_->readMany(reads); !r) return io(r);
  for (std::size_t i = 0; i < read.size(); ++i) {
    if (reads[i].got != reads[i].n) return Status::corrupt("table " + path() + " is damaged: records are cut short");
    if (windows1252_) platform::cp1252ToCp437(read[i]->bytes);
    read[i]->status = Status::success();
  }
  return Status::success();
}

// The highest record number readAnyRecords() accepts: the counted records plus the complete ones
// behind them, deleted ones included.
Status DbfFile::allRecords(std::uint32_t* out) {
  std::uint32_t count = 0, past = 0, live = 0;
  if (Status s = recordCount(&count); !s) return s;
  if (Status s = recordsPastCount(&past, &live); !s) return s;
  *out = count + past;
  return Status::success();
}

Status DbfFile::readAnyRecord(std::uint32_t recno, std::string* out) { return readAnyRecords(recno, 1, out); }

Status DbfFile::readAnyRecords(std::uint32_t first, std::uint32_t n, std::string* out) {
  std::uint32_t count = 0;
  if (Status s = recordCount(&count); !s) return s;
  // A range within the count is served at once; only a range reaching past it pays for the scan of
  // the file's tail.
  if (first >= 1 && n <= count && first <= count - n + 1) return readSpan(first, n, count, out);
  std::uint32_t all = 0;
  if (Status s = allRecords(&all); !s) return s;
  return readSpan(first, n, all, out);
}

Status DbfFile::writeRecord(std::uint32_t recno, const std::string& bytes) {
  if (readOnly_) return Status::invalid("table " + path() + " is open read-only");
  if (bytes.size() != recordLength_) return Status::invalid("table " + path() + ": wrong record length");
  std::uint32_t count = 0;
  if (Status s = recordCount(&count); !s) return s;
  if (recno < 1 || recno > count) return Status::invalid("table " + path() + ": no record " + std::to_string(recno));
  std::uint64_t at = recordOffset(recno);
  if (windows1252_) {
    std::string inFile = bytes;
    platform::cp437ToCp1252(inFile);
    return io(file_->write(at, inFile));
  }
  return io(file_->write(at, bytes));
}

Status DbfFile::writeHeaderCount(std::uint32_t count, platform::LocalDate today) {
  std::string b = dateBytes(today);
  // The date (bytes 1 to 3) and the count (bytes 4 to 7) are neighbours in the header, so one
  // write of seven bytes at offset 1 updates both; index 3 here is file offset 4.
  b.resize(7);
  put32(b.data() + 3, count);
  return io(file_->write(1, b));
}

Status DbfFile::appendRecord(const std::string& bytes, platform::LocalDate today, std::uint32_t* recno) {
  if (bytes.size() != recordLength_) return Status::invalid("table " + path() + ": wrong record length");
  if (bytes.empty()) return Status::invalid("table " + path() + ": wrong record length");
  std::uint32_t count = 0;
  if (holdCount_) {
    // Past the header's count nobody sees it before the commit counts it.
    if (Status s = appendAt(bytes, 1, today, &count); !s) return s;
    *recno = count + 1;
    return Status::success();
  }
  // Hidden until its values are all in the file and counted: then its own mark shows it.
  std::string hidden = bytes;
  hidden[0] = '*';
  if (Status s = appendAt(hidden, 1, today, &count); !s) return s;
  *recno = count + 1;
  if (bytes[0] == '*') return Status::success();
  std::uint64_t at = recordOffset(count + 1);
  return io(file_->write(at, std::string_view(bytes.data(), 1)));
}

// Writes the records with their own marks in one go. Unlike appendRecord(), a call cut off before
// the count is written can leave live records past it, and checkAppend() then refuses further
// appends.
Status DbfFile::appendRecords(const std::string& bytes, std::uint32_t n, platform::LocalDate today) {
  std::uint32_t count = 0;
  return appendAt(bytes, n, today, &count);
}

Status DbfFile::appendAt(const std::string& bytes, std::uint32_t n, platform::LocalDate today, std::uint32_t* before) {
  if (readOnly_) return Status::invalid("table " + path() + " is open read-only");
  if (bytes.size() != static_cast<std::size_t>(recordLength_) * n)
    return Status::invalid("table " + path() + ": wrong record length");
  std::uint32_t count = 0;
  bool wasShared = shared_;
  shared_ = true;                  // always take the count from the file: it is the one the header holds
  Status s = recordCount(&count);  // held: the transaction's count, its appends included
  shared_ = wasShared;
  if (!s) return s;
  *before = count;
  if (n == 0) return Status::success();
  if (count > 0xFFFFFFF0u - n) return Status::invalid("table " + path() + " is full");
  if (Status p = checkAppend(); !p) return p;
  std::uint64_t at = recordOffset(count + 1);
  std::string data = bytes;
  if (windows1252_) platform::cp437ToCp1252(data);
  data += kEndMark;
  if (auto r = file_->write(at, data); !r) return io(r);
  if (!holdCount_) {
    if (Status w = writeHeaderCount(count + n, today); !w) return w;
  }
  count_ = count + n;
  return Status::success();
}

// Empties the table but keeps its structure. The count goes to 0 first, so the header does not
// promise records that the later steps remove.
Status DbfFile::truncateRecords(platform::LocalDate today) {
  if (readOnly_) return Status::invalid("table " + path() + " is open read-only");
  if (Status s = writeHeaderCount(0, today); !s) return s;
  count_ = 0;
  std::string end(1, kEndMark);
  // The end mark lands on the first old record's deletion mark. If the cut below fails,
  // recordsPastCount() stops at it and does not take the old records for leftovers.
  if (auto r = file_->write(headerLength_, end); !r) return io(r);
  return io(file_->truncate(headerLength_ + 1u));
}

Status DbfFile::sync() { return io(file_->sync()); }
void DbfFile::startSync() { file_->startSync(); }

LockResult DbfFile::lockOpen(bool exclusive) { return file_->lock(kOpenLockByte, 1, exclusive); }
LockResult DbfFile::lockAppend() { return file_->lock(kAppendLockByte, 1, true); }
void DbfFile::unlockAppend() { file_->unlock(kAppendLockByte, 1); }
LockResult DbfFile::lockRecord(std::uint32_t recno) { return file_->lock(kRecordLockBase + recno, 1, true); }
void DbfFile::unlockRecord(std::uint32_t recno) { file_->unlock(kRecordLockBase + recno, 1); }
LockResult DbfFile::lockFile() { return file_->lock(kRecordLockBase + 1, kRecordLockSpan, true); }
void DbfFile::unlockFile() { file_->unlock(kRecordLockBase + 1, kRecordLockSpan); }

}  // namespace kv::table
