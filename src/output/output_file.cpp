#include "output/output_file.h"

#include <cctype>

#include "output/pdf_pages.h"
#include "platform/cp437.h"
#include "platform/file.h"
#include "screen/runtime.h"

namespace kv::output {

namespace {

bool isPdf(const std::string& path) {
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".pdf";
}

std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string nameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Writes bytes to path through a temporary file beside it and a rename.
platform::IoResult replaceFile(const std::string& path, const std::string& bytes) {
  platform::FileSystem& fs = screen::files();
  const std::string temp = folderOf(path) + "." + nameOf(path) + ".part";
  std::unique_ptr<platform::File> file;
  platform::IoResult r = fs.open(temp, platform::OpenMode::Create, &file);
  if (r) r = file->write(0, bytes);
  if (r) r = file->sync();
  file.reset();
  if (r) r = fs.rename(temp, path);
  if (!r) (void)fs.remove(temp);
  return r;
}

// A PDF needs every page before it can be laid out, so its job keeps what was printed until the
// end; the PDF is then written whole through a temporary file.
class PdfFileJob final : public platform::PrintJob {
 public:
  PdfFileJob(std::string path, int lineWidth, std::string title)
      : path_(std::move(path)), lineWidth_(lineWidth), title_(std::move(title)) {}

  platform::IoResult write(std::string_view bytes) override {
    printed_.append(bytes);
    return platform::IoResult::success();
  }

  platform::IoResult finish(std::string* where) override {
    std::string content, error;
    if (!renderPdf(printedPages(printed_), lineWidth_, pdfInfoNow(title_), &content, &error))
      return platform::IoResult::failure(path_ + ": " + error);
    const platform::IoResult r = replaceFile(path_, content);
    if (!r) return platform::IoResult::failure(r.message.empty() ? path_ + ": cannot be written" : r.message);
    if (where) *where = path_;
    return r;
  }

 private:
  std::string path_;
  int lineWidth_;
  std::string title_;
  std::string printed_;
};

// A text file is written as the report prints, in large pieces, to a temporary file beside the
// target that takes its place when the job ends: a report of any length needs no more memory
// than one piece, and a job that fails or is abandoned leaves the old file as it was.
class TextFileJob final : public platform::PrintJob {
 public:
  // start: UTF-8 bytes the file begins with, before any printed text.
  explicit TextFileJob(std::string path, std::string start = {})
      : path_(std::move(path)), temp_(folderOf(path_) + "." + nameOf(path_) + ".part"), pending_(std::move(start)) {}
  ~TextFileJob() override { abandon(); }

  platform::IoResult write(std::string_view bytes) override {
    if (!failure_.empty()) return platform::IoResult::failure(failure_);
    platform::appendCp437AsUtf8(pending_, bytes);
    return pending_.size() >= kPieceBytes ? flush() : platform::IoResult::success();
  }

  platform::IoResult finish(std::string* where) override {
    platform::IoResult r = flush();
    if (r && !file_) r = open();  // an empty report still replaces the file
    if (r) r = file_->sync();
    file_.reset();
    if (r) r = screen::files().rename(temp_, path_);
    if (!r) {
      abandon();
      return platform::IoResult::failure(r.message.empty() ? path_ + ": cannot be written" : r.message);
    }
    done_ = true;
    if (where) *where = path_;
    return r;
  }

 private:
  static constexpr std::size_t kPieceBytes = 1 << 20;

  platform::IoResult open() { return screen::files().open(temp_, platform::OpenMode::Create, &file_); }

  platform::IoResult flush() {
    if (!failure_.empty()) return platform::IoResult::failure(failure_);
    platform::IoResult r = file_ ? platform::IoResult::success() : open();
    if (r && !pending_.empty()) r = file_->write(written_, pending_);
    if (!r) {
      failure_ = r.message.empty() ? path_ + ": cannot be written" : r.message;
      abandon();
      return platform::IoResult::failure(failure_);
    }
    written_ += pending_.size();
    pending_.clear();
    return r;
  }

  void abandon() {
    if (done_) return;
    file_.reset();
    (void)screen::files().remove(temp_);
    done_ = true;
  }

  std::string path_, temp_;
  std::unique_ptr<platform::File> file_;
  std::string pending_;
  std::uint64_t written_ = 0;
  std::string failure_;
  bool done_ = false;
};

}  // namespace

std::string outputFileProblem(const std::string& path) {
  if (path.empty() || path.back() == '/') return "no file name is given";
  const std::string folder = folderOf(path);
  // The folder test of a printer folder says the same for the output file's folder.
  const std::string problem = platform::folderProblem({platform::Destination::Kind::Folder, folder, false});
  if (!problem.empty()) return problem;
  if (platform::folderProblem({platform::Destination::Kind::Folder, path, false}).find("is not a folder") ==
      std::string::npos)
    return path + " is a folder";
  return {};
}

std::unique_ptr<platform::PrintJob> openOutputFile(const std::string& path, int lineWidth, const std::string& title) {
  if (isPdf(path)) return std::make_unique<PdfFileJob>(path, lineWidth, title);
  return std::make_unique<TextFileJob>(path);
}

std::unique_ptr<platform::PrintJob> openCsvFile(const std::string& path) {
  return std::make_unique<TextFileJob>(path, "\xEF\xBB\xBF");
}

screen::OutputRoute outputFileRoute(const std::string& path, int lineWidth) {
  screen::OutputRoute route;
  route.name = path;
  route.problem = [path] { return outputFileProblem(path); };
  route.open = [path, lineWidth](const platform::JobOptions& job, platform::IoResult*) {
    return openOutputFile(path, lineWidth, job.title);
  };
  return route;
}

}  // namespace kv::output
