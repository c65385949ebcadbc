#include "table/memo_file.h"

#include <chrono>
#include <thread>

#include "table/byte_order.h"

namespace kv::table {

namespace {

Status io(const platform::IoResult& r) { return r ? Status::success() : Status::ioError(r.message); }

std::string headerBlock(std::uint32_t nextFree) {
  std::string h(MemoFile::kBlockSize, '\0');
  put32(h.data(), nextFree);
  h[16] = 0x03;
  return h;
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
  std::unique_ptr<platform::File> file;
  if (auto r = fs.open(path, platform::OpenMode::Create, &file); !r) return io(r);
  if (auto r = file->write(0, headerBlock(1)); !r) return io(r);
  return io(file->sync());
}

Status MemoFile::open(platform::FileSystem& fs, const std::string& path, bool readOnly,
                      std::unique_ptr<MemoFile>* out) {
  if (!fs.exists(path)) return Status::notFound("memo file " + path + " does not exist");
  std::unique_ptr<MemoFile> m(new MemoFile);
  m->path_ = path;
  auto mode = readOnly ? platform::OpenMode::ReadOnly : platform::OpenMode::ReadWrite;
  if (auto r = fs.open(path, mode, &m->file_); !r) return io(r);
  char head[4];
  std::size_t got = 0;
  if (auto r = m->file_->read(0, 4, head, &got); !r) return io(r);
  if (got != 4 || get32(head) == 0)
    return Status::corrupt("memo file " + path + " is damaged: bad header");
  *out = std::move(m);
  return Status::success();
}

Status MemoFile::read(std::uint32_t block, std::string* text) {
  text->clear();
  if (block == 0) return Status::success();
  std::uint64_t size = 0;
  if (auto r = file_->size(&size); !r) return io(r);
  std::uint64_t at = static_cast<std::uint64_t>(block) * kBlockSize;
  if (at >= size)
    return Status::corrupt("memo file " + path() + " is damaged: block " + std::to_string(block) +
                           " lies past its end");
  std::string buf(kBlockSize, '\0');
  while (at < size) {
    std::size_t got = 0;
    if (auto r = file_->read(at, kBlockSize, buf.data(), &got); !r) return io(r);
    if (got == 0) break;
    std::size_t from = text->size();
    text->append(buf.data(), got);
    // The terminator may straddle two blocks: look again from one byte before this block.
    std::size_t look = from > 0 ? from - 1 : 0;
    std::size_t end = text->find("\x1A\x1A", look);
    if (end != std::string::npos) {
      text->resize(end);
      return Status::success();
    }
    if (text->size() > kMaxText)
      return Status::corrupt("memo file " + path() + " is damaged: text at block " +
                             std::to_string(block) + " has no end");
    at += got;
  }
  // A lone 0x1A as the file's last byte ends a text too. A text that runs to the end of the file
  // without any end mark was cut off (a lost tail, or a reference into the wrong place): say so
  // rather than hand out a part as if it were the whole text.
  if (!text->empty() && text->back() == '\x1A') {
    text->pop_back();
    return Status::success();
  }
  text->clear();
  return Status::corrupt("memo file " + path() + " is damaged: text at block " + std::to_string(block) +
                         " has no end mark");
}

Status MemoFile::write(const std::string& text, std::uint32_t* block) {
  *block = 0;
  if (text.empty()) return Status::success();
  // The allocation lock is held only while the blocks are claimed and written; wait a moment
  // for another station's allocation rather than fail the whole record write.
  platform::LockResult lr = platform::LockResult::Busy;
  for (int attempt = 0; attempt < 2000; ++attempt) {
    lr = file_->lock(kAllocLockByte, 1, true);
    if (lr != platform::LockResult::Busy) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (lr == platform::LockResult::Busy) return Status::busy("memo file " + path() + " is busy");
  if (lr == platform::LockResult::Error) return Status::ioError("cannot lock memo file " + path());
  struct Unlock {
    platform::File* f;
    ~Unlock() { f->unlock(kAllocLockByte, 1); }
  } unlock{file_.get()};

  // New texts go at the end of the file. The next-free number in the header is kept up to date
  // for other readers but not trusted here: behind the end it would overwrite texts that records
  // still point at, and past the end it can only come from a damaged header (writers move it
  // only after the blocks are in the file) and would leave a huge hole.
  std::uint64_t size = 0;
  if (auto r = file_->size(&size); !r) return io(r);
  std::uint64_t endBlock = (size + kBlockSize - 1) / kBlockSize;
  if (endBlock >= 0xFFFFFFFFull) return Status::invalid("memo file " + path() + " is full");
  std::uint32_t next = endBlock == 0 ? 1 : static_cast<std::uint32_t>(endBlock);
  std::string data = text;
  data += "\x1A\x1A";
  std::size_t blocks = (data.size() + kBlockSize - 1) / kBlockSize;
  data.resize(blocks * kBlockSize, '\0');
  if (static_cast<std::uint64_t>(next) + blocks > 0xFFFFFFFFull)
    return Status::invalid("memo file " + path() + " is full");
  if (auto r = file_->write(static_cast<std::uint64_t>(next) * kBlockSize, data); !r) return io(r);
  std::uint32_t newNext = next + static_cast<std::uint32_t>(blocks);
  std::string n(4, '\0');
  put32(n.data(), newNext);
  if (auto r = file_->write(0, n); !r) return io(r);
  *block = next;
  return Status::success();
}

Status MemoFile::sync() { return io(file_->sync()); }

}  // namespace kv::table
