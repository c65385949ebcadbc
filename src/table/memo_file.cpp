#include "table/memo_file.h"

#include <algorithm>

#include "platform/cp437.h"
#include "table/byte_order.h"
#include "table/regular_file.h"

namespace kv::table {

namespace {

std::string headerBlock(std::uint32_t nextFree) {
  std::string h(MemoFile::kBlockSize, '\0');
  put32(h.data(), nextFree);
  h[16] = 0x03;
  return h;
}

// A text runs from the start of a block: its bytes, the end mark 0x1A 0x1A, and zeros to the
// end of its last block.
std::size_t blocksFor(std::size_t textBytes) {
  return (textBytes + 2 + MemoFile::kBlockSize - 1) / MemoFile::kBlockSize;
}

// Ends the text that runs from textStart to the end of data so.
void endText(std::string& data, std::size_t textStart) {
  const std::size_t textBytes = data.size() - textStart;
  data += "\x1A\x1A";
  data.resize(textStart + blocksFor(textBytes) * MemoFile::kBlockSize, '\0');
}

}  // namespace

std::string memoReference(std::uint32_t block) {
  if (block == 0) return std::string(10, ' ');
  std::string digits = std::to_string(block);
  return std::string(10 - digits.size(), ' ') + digits;
}

Status parseMemoReference(std::string_view stored, std::uint32_t* block) {
  std::uint64_t v = 0;
  bool any = false;
  for (char c : stored) {
    if (c == ' ' || c == '\0') {
      if (any) break;
      continue;
    }
    if (c < '0' || c > '9' || (v = v * 10 + std::uint64_t(c - '0')) > 0xFFFFFFFFull)
      return Status::corrupt("bad memo reference");
    any = true;
  }
  *block = static_cast<std::uint32_t>(v);
  return Status::success();
}

Status MemoFile::create(platform::FileSystem& fs, const std::string& path) {
  if (Status s = refuseSpecialFile(fs, path, "memo file"); !s) return s;
  std::unique_ptr<platform::File> file;
  if (auto r = fs.open(path, platform::OpenMode::Create, &file); !r) return io(r);
  if (auto r = file->write(0, headerBlock(1)); !r) return io(r);
  return io(file->sync());
}

Status MemoFile::open(platform::FileSystem& fs, const std::string& path, bool readOnly,
                      std::unique_ptr<MemoFile>* out) {
  if (Status s = requireRegularFile(fs, path, "memo file", "memo file " + path + " does not exist"); !s) return s;
  std::unique_ptr<MemoFile> m(new MemoFile);
  m->path_ = path;
  auto mode = readOnly ? platform::OpenMode::ReadOnly : platform::OpenMode::ReadWrite;
  if (auto r = fs.open(path, mode, &m->file_); !r) return io(r);
  char head[4];
  std::size_t got = 0;
  if (auto r = m->file_->read(0, 4, head, &got); !r) return io(r);
  if (got != 4 || get32(head) == 0) return Status::corrupt("memo file " + path + " is damaged: bad header");
  // A list or a report reads a text for many of its records: from a mapping of the file each
  // costs a copy instead of a system call.
  m->file_->mapReads();
  *out = std::move(m);
  return Status::success();
}

Status MemoFile::read(std::uint32_t block, std::string* text) {
  text->clear();
  if (block == 0) return Status::success();
  // Most texts fit in a few blocks: the first read takes four, each further one twice as many.
  // Reading past a text's end (into the next text) is harmless; a short read is the file's end.
  std::uint64_t at = static_cast<std::uint64_t>(block) * kBlockSize;
  std::size_t want = 4 * kBlockSize;
  std::string buf;
  for (;;) {
    buf.resize(want);
    std::size_t got = 0;
    if (auto r = file_->read(at, want, buf.data(), &got); !r) return io(r);
    if (got == 0 && text->empty())
      return Status::corrupt("memo file " + path() + " is damaged: block " + std::to_string(block) +
                             " lies past its end");
    std::size_t from = text->size();
    text->append(buf.data(), got);
    // The terminator may straddle two reads: look again from one byte before this one.
    std::size_t end = text->find("\x1A\x1A", from > 0 ? from - 1 : 0);
    if (end != std::string::npos) {
      text->resize(end);
      if (windows1252_) platform::cp1252ToCp437(*text);
      return Status::success();
    }
    if (text->size() > kMaxText)
      return Status::corrupt("memo file " + path() + " is damaged: text at block " + std::to_string(block) +
                             " has no end");
    if (got < want) break;
    at += got;
    want = std::min<std::size_t>(want * 2, std::size_t(1) << 20);
  }
  // A lone 0x1A as the file's last byte ends a text too. A text that runs to the end of the file
  // without any end mark was cut off (a lost tail, or a reference into the wrong place): say so
  // rather than hand out a part as if it were the whole text.
  if (!text->empty() && text->back() == '\x1A') {
    text->pop_back();
    if (windows1252_) platform::cp1252ToCp437(*text);
    return Status::success();
  }
  text->clear();
  return Status::corrupt("memo file " + path() + " is damaged: text at block " + std::to_string(block) +
                         " has no end mark");
}

Status MemoFile::readMany(std::span<const std::uint32_t> blocks, std::vector<std::string>* texts) {
  texts->assign(blocks.size(), std::string());
  constexpr std::uint64_t kFirstRead = 4 * kBlockSize;  // as read() takes first
  constexpr std::uint64_t kLongestRun = std::uint64_t(1) << 20;
  // The first reads in file order, neighbours (overlapping or touching) joined into one read of up
  // to 1 MiB: texts stored one after another (an import, records added in turn) lie one after
  // another, so a batch of them is a few reads instead of one a text. On a network file system
  // texts up to 64 KiB apart are joined too, the bytes between them read along: there a read of
  // that much costs hardly more than one of a block, and every read counts against the reads sent
  // at once.
  const std::uint64_t gap = file_->remote() ? std::uint64_t(64) * 1024 : 0;
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < blocks.size(); ++i)
    if (blocks[i] != 0) order.push_back(i);
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return blocks[a] < blocks[b]; });
  struct Run {
    std::uint64_t from, to;
    std::string bytes;
  };
  std::vector<Run> runs;
  std::vector<std::size_t> runOf(blocks.size());
  for (std::size_t i : order) {
    const std::uint64_t from = std::uint64_t(blocks[i]) * kBlockSize, to = from + kFirstRead;
    if (!runs.empty() && from <= runs.back().to + gap && to - runs.back().from <= kLongestRun)
      runs.back().to = std::max(runs.back().to, to);
    else runs.push_back({from, to, {}});
    runOf[i] = runs.size() - 1;
  }
  std::vector<platform::ReadRequest> reads;
  for (Run& r : runs) {
    r.bytes.resize(static_cast<std::size_t>(r.to - r.from));
    reads.push_back({r.from, r.bytes.size(), r.bytes.data(), 0});
  }
  if (auto r = file_->readMany(reads); !r) return io(r);
  for (std::size_t i : order) {
    const Run& run = runs[runOf[i]];
    const std::size_t got = reads[runOf[i]].got;
    const std::size_t at = static_cast<std::size_t>(std::uint64_t(blocks[i]) * kBlockSize - run.from);
    const std::string_view first =
        at < got ? std::string_view(run.bytes).substr(at, std::min<std::size_t>(kFirstRead, got - at))
                 : std::string_view();
    std::string& t = (*texts)[i];
    const std::size_t end = first.find("\x1A\x1A");
    if (end == std::string_view::npos) {
      // Longer than the first read (or past the end: read() tells which).
      if (Status s = read(blocks[i], &t); !s) return s;
      continue;
    }
    t.assign(first.substr(0, end));
    if (windows1252_) platform::cp1252ToCp437(t);
  }
  return Status::success();
}

Status MemoFile::write(const std::string& text, std::uint32_t* block) {
  if (!windows1252_) return writeStored(text, block);
  std::string inFile = text;
  platform::cp437ToCp1252(inFile);
  return writeStored(inFile, block);
}

Status MemoFile::lockAllocation() {
  // The allocation lock is held only while the blocks are claimed and written; wait a moment
  // for another station's allocation rather than fail the whole record write.
  platform::LockResult lr = platform::LockResult::Busy;
  for (int attempt = 0; attempt < 2000; ++attempt) {
    lr = file_->lock(kAllocLockByte, 1, true);
    if (lr != platform::LockResult::Busy) break;
    clock_->sleepMs(1);
  }
  if (lr == platform::LockResult::Busy) return Status::busy("memo file " + path() + " is busy");
  if (lr == platform::LockResult::Error) return Status::ioError("cannot lock memo file " + path());
  return Status::success();
}

Status MemoFile::claimEnd(std::uint32_t* out) {
  if (!hold_.on) return endBlock(out);
  if (!hold_.locked) {
    if (Status s = lockAllocation(); !s) return s;
    if (Status s = endBlock(&hold_.end); !s) {
      file_->unlock(kAllocLockByte, 1);
      return s;
    }
    hold_.locked = true;
  }
  *out = hold_.end;
  return Status::success();
}

Status MemoFile::movedEnd(std::uint32_t next) {
  if (!hold_.on) return writeNextFree(next);
  hold_.end = next;
  hold_.moved = true;
  return Status::success();
}

Status MemoFile::writeHeldEnd() {
  if (!hold_.on || !hold_.moved) return Status::success();
  if (Status s = writeNextFree(hold_.end); !s) return s;
  hold_.moved = false;
  return Status::success();
}

void MemoFile::endHold() {
  if (hold_.locked) file_->unlock(kAllocLockByte, 1);
  hold_ = Hold{};
}

Status MemoFile::writeStored(const std::string& text, std::uint32_t* block) {
  *block = 0;
  if (text.empty()) return Status::success();
  std::string data = text;
  endText(data, 0);
  const std::size_t blocks = blocksFor(text.size());
  if (hold_.on) {
    // Inside a transaction: the lock is kept and the end counted on (see the note in memo_file.h).
    std::uint32_t next = 0;
    if (Status s = claimEnd(&next); !s) return s;
    if (static_cast<std::uint64_t>(next) + blocks > 0xFFFFFFFFull)
      return Status::invalid("memo file " + path() + " is full");
    if (auto r = file_->write(static_cast<std::uint64_t>(next) * kBlockSize, data); !r) return io(r);
    *block = next;
    return movedEnd(next + static_cast<std::uint32_t>(blocks));
  }
  if (Status s = lockAllocation(); !s) return s;
  struct Unlock {
    platform::File* f;
    ~Unlock() { f->unlock(kAllocLockByte, 1); }
  } unlock{file_.get()};

  // New texts go at the end of the file. The next-free number in the header is kept up to date
  // for other readers but not trusted here: behind the end it would overwrite texts that records
  // still point at, and past the end it can only come from a damaged header (writers move it
  // only after the blocks are in the file) and would leave a huge hole.
  std::uint32_t next = 0;
  if (Status s = endBlock(&next); !s) return s;
  if (static_cast<std::uint64_t>(next) + blocks > 0xFFFFFFFFull)
    return Status::invalid("memo file " + path() + " is full");
  if (auto r = file_->write(static_cast<std::uint64_t>(next) * kBlockSize, data); !r) return io(r);
  if (Status s = writeNextFree(next + static_cast<std::uint32_t>(blocks)); !s) return s;
  *block = next;
  return Status::success();
}

Status MemoFile::endBlock(std::uint32_t* out) {
  std::uint64_t size = 0;
  if (auto r = file_->size(&size); !r) return io(r);
  std::uint64_t end = (size + kBlockSize - 1) / kBlockSize;
  if (end >= 0xFFFFFFFFull) return Status::invalid("memo file " + path() + " is full");
  *out = end == 0 ? 1 : static_cast<std::uint32_t>(end);
  return Status::success();
}

Status MemoFile::writeNextFree(std::uint32_t next) {
  char n[4];
  put32(n, next);
  return io(file_->write(0, std::string_view(n, 4)));
}

Status MemoFile::sync() { return io(file_->sync()); }
void MemoFile::startSync() { file_->startSync(); }

namespace {
constexpr std::size_t kAppendBytes = std::size_t(1) << 20;
}  // namespace

Status MemoFile::Appender::add(const std::string& text, std::uint32_t* block) {
  *block = 0;
  if (text.empty()) return Status::success();
  if (!started_) {
    if (Status s = memo_.claimEnd(&first_); !s) return s;
    started_ = true;
  }
  const std::uint64_t at = first_ + buf_.size() / kBlockSize;
  const std::size_t blocks = blocksFor(text.size());
  if (at + blocks > 0xFFFFFFFFull) return Status::invalid("memo file " + memo_.path() + " is full");
  const std::size_t from = buf_.size();
  buf_ += text;
  if (memo_.windows1252_) {
    std::string part = buf_.substr(from);
    platform::cp437ToCp1252(part);
    buf_.replace(from, part.size(), part);
  }
  endText(buf_, from);
  *block = static_cast<std::uint32_t>(at);
  return buf_.size() >= kAppendBytes ? flush() : Status::success();
}

Status MemoFile::Appender::flush() {
  if (buf_.empty()) return Status::success();
  if (auto r = memo_.file_->write(static_cast<std::uint64_t>(first_) * kBlockSize, buf_); !r) return io(r);
  first_ += static_cast<std::uint32_t>(buf_.size() / kBlockSize);
  buf_.clear();
  return memo_.movedEnd(first_);
}

namespace {
constexpr std::size_t kWindowBytes = std::size_t(256) << 10;
}  // namespace

bool MemoFile::Reader::fromWindow(std::uint64_t at, std::string* text) const {
  if (at < windowAt_ || at >= windowAt_ + window_.size()) return false;
  const std::size_t from = static_cast<std::size_t>(at - windowAt_);
  const std::size_t end = window_.find("\x1A\x1A", from);
  if (end == std::string::npos) return false;
  text->assign(window_, from, end - from);
  if (memo_.windows1252_) platform::cp1252ToCp437(*text);
  return true;
}

Status MemoFile::Reader::read(std::uint32_t block, std::string* text) {
  text->clear();
  if (block == 0) return Status::success();
  const std::uint64_t at = static_cast<std::uint64_t>(block) * kBlockSize;
  if (fromWindow(at, text)) return Status::success();
  window_.resize(kWindowBytes);
  std::size_t got = 0;
  if (auto r = memo_.file_->read(at, kWindowBytes, window_.data(), &got); !r) {
    window_.clear();
    return io(r);
  }
  window_.resize(got);
  windowAt_ = at;
  if (fromWindow(at, text)) return Status::success();
  return memo_.read(block, text);  // longer than a window, at the end of the file, or damaged
}

}  // namespace kv::table
