// A job that ends as a named file: an output file of a report, a CSV export, a printer path that
// names a plain file.
//
// Design note
// - Only a regular file (or a name not taken yet) is replaced: the job is written beside it under
//   a hidden ".part" name, synced, given the old file's owner, group and mode (keepIdentity) and
//   renamed over it, so the name holds either the whole new output or what it held before, and a
//   shared folder's users keep the access they had. A failed or abandoned job removes its part.
// - Anything else a name can stand for is written into, never replaced: a character or block
//   device, a FIFO (through the in-place job of device_printer.cpp, which opens without blocking so
//   that a FIFO nobody reads from is a message, not a hang). Renaming a file over such a name would
//   put a plain file where the machine's device node was.
// - A symbolic link is followed: the file it names is the one replaced (the link stays a link),
//   so the output lands where the link points, as writing through it would.
// - Every failure names the target the user gave, then the system's reason.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "platform/path_names.h"
#include "platform/printer.h"

namespace kv::platform {

namespace {

class ReplacingJob final : public PrintJob {
 public:
  ReplacingJob(FileSystem& fs, std::string shown, std::string target, std::unique_ptr<File> file, std::string temp)
      : fs_(fs), shown_(std::move(shown)), target_(std::move(target)), temp_(std::move(temp)), file_(std::move(file)) {}
  ~ReplacingJob() override { abandon(); }

  IoResult write(std::string_view bytes) override {
    if (!file_) return IoResult::failure(shown_ + ": the job has ended");
    if (IoResult r = file_->write(written_, bytes); !r) return fail(r);
    written_ += bytes.size();
    return IoResult::success();
  }

  IoResult finish(std::string* where) override {
    if (!file_) return IoResult::failure(shown_ + ": the job has ended");
    IoResult r = file_->sync();
    file_.reset();
    if (r) r = fs_.keepIdentity(target_, temp_);
    if (r) r = fs_.rename(temp_, target_);
    if (!r) return fail(r);
    temp_.clear();
    if (where) *where = shown_;
    return r;
  }

 private:
  IoResult fail(const IoResult& r) {
    abandon();
    return IoResult::failure(shown_ + ": " + (r.message.empty() ? std::string("cannot be written") : r.message));
  }

  void abandon() {
    file_.reset();
    if (!temp_.empty()) (void)fs_.remove(temp_);
    temp_.clear();
  }

  FileSystem& fs_;
  std::string shown_, target_, temp_;
  std::unique_ptr<File> file_;
  std::uint64_t written_ = 0;
};

// The file a name leads to: the name itself, or where its link points.
bool followLink(const std::string& path, std::string* target, IoResult* error) {
  struct stat st;
  *target = path;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
  char resolved[PATH_MAX];
  if (!::realpath(path.c_str(), resolved)) {
    *error = IoResult::failure(path + ": the link leads nowhere: " + std::strerror(errno));
    return false;
  }
  *target = resolved;
  return true;
}

}  // namespace

std::unique_ptr<PrintJob> openFileJob(FileSystem& fs, const std::string& path, IoResult* error) {
  switch (fs.kind(path)) {
    case FileKind::Directory: *error = IoResult::failure(path + " is a folder"); return nullptr;
    case FileKind::Other: return openInPlaceJob(path, "nothing is reading from it", error);
    case FileKind::Regular:
    case FileKind::Missing: break;
  }
  std::string target;
  if (!followLink(path, &target, error)) return nullptr;
  const std::string temp = folderOf(target) + "." + nameOf(target) + ".part";
  std::unique_ptr<File> file;
  if (IoResult r = fs.open(temp, OpenMode::Create, &file); !r) {
    *error = IoResult::failure(path + ": " + r.message);
    return nullptr;
  }
  return std::make_unique<ReplacingJob>(fs, path, target, std::move(file), temp);
}

}  // namespace kv::platform
