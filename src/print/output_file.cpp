#include "print/output_file.h"

#include <algorithm>
#include <cctype>

#include "platform/cp437.h"
#include "platform/file.h"
#include "print/pdf_pages.h"
#include "screen/runtime.h"
#include "values/text_case.h"

namespace kv::print {

namespace {

bool isPdf(const std::string& path) {
  if (path.size() < 4) return false;
  return values::equalNoCase(std::string_view(path).substr(path.size() - 4), ".pdf");
}

std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// A PDF needs every page before it can be laid out, so its job keeps what was printed until the
// end; the PDF then goes to the file's job whole.
class PdfFileJob final : public platform::PrintJob {
 public:
  PdfFileJob(std::string path, int lineWidth, std::string title, std::unique_ptr<platform::PrintJob> file)
      : path_(std::move(path)), lineWidth_(lineWidth), title_(std::move(title)), file_(std::move(file)) {}

  platform::IoResult write(std::string_view bytes) override {
    printed_.append(bytes);
    return platform::IoResult::success();
  }

  platform::IoResult finish(std::string* where) override {
    std::string content, error;
    if (!renderPdf(printedPages(printed_), lineWidth_, pdfInfoNow(title_), &content, &error))
      return platform::IoResult::failure(path_ + ": " + error);
    platform::IoResult r = file_->write(content);
    if (r) r = file_->finish(nullptr);
    if (r && where) *where = path_;
    return r;
  }

 private:
  std::string path_;
  int lineWidth_;
  std::string title_;
  std::unique_ptr<platform::PrintJob> file_;
  std::string printed_;
};

// A text file is written as the report prints, in large pieces, to the file's job, which puts it
// in place when the job ends: a report of any length needs no more memory than one piece, and a
// job that fails or is abandoned leaves the old file as it was.
class TextFileJob : public platform::PrintJob {
 public:
  // start: UTF-8 bytes the file begins with, before any printed text.
  TextFileJob(std::string path, std::unique_ptr<platform::PrintJob> file, std::string start = {})
      : path_(std::move(path)), file_(std::move(file)), pending_(std::move(start)) {}

  platform::IoResult write(std::string_view bytes) override {
    platform::appendCp437AsUtf8(pending_, bytes);
    return pending_.size() >= kPieceBytes ? flush() : platform::IoResult::success();
  }

  platform::IoResult finish(std::string* where) override {
    platform::IoResult r = flush();
    if (r) r = file_->finish(nullptr);
    if (r && where) *where = path_;
    return r;
  }

 protected:
  static constexpr std::size_t kPieceBytes = 1 << 20;

  platform::IoResult flush() {
    const platform::IoResult r = file_->write(pending_);
    pending_.clear();
    return r;
  }

  std::string path_;
  std::unique_ptr<platform::PrintJob> file_;
  std::string pending_;
};

// A text file for the tools of this system (less, grep, diff, an editor): the printer's line
// starts (CR LF) become line ends (LF) and the file ends with one. A row printed over (a carriage
// return alone, then text from the left) keeps what the paper would show: a later character
// replaces an earlier one unless it is a blank. Page ejects stay, each at the start of a line.
class LineTextFileJob final : public TextFileJob {
 public:
  using TextFileJob::TextFileJob;

  platform::IoResult write(std::string_view bytes) override {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (col_ == line_.size() && c != '\r' && c != '\n' && c != '\f') {
        // Text past the end of the row (a report's lines are nothing else) goes on a run at a time.
        std::size_t end = i + 1;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n' && bytes[end] != '\f') ++end;
        line_.append(bytes.substr(i, end - i));
        col_ = line_.size();
        i = end - 1;
      } else if (c == '\r') {
        col_ = 0;
      } else if (c == '\n') {
        endLine();
      } else if (c == '\f') {
        if (!line_.empty()) endLine();
        pending_ += '\f';
        open_ = true;
      } else {
        // Over the row: a later character replaces an earlier one unless it is a blank.
        if (c != ' ') line_[col_] = c;
        ++col_;
      }
    }
    return pending_.size() >= kPieceBytes ? flush() : platform::IoResult::success();
  }

  platform::IoResult finish(std::string* where) override {
    if (open_ || !line_.empty()) endLine();
    return TextFileJob::finish(where);
  }

 private:
  void endLine() {
    platform::appendCp437AsUtf8(pending_, line_);
    pending_ += '\n';
    line_.clear();
    col_ = 0;
    open_ = false;
  }

  std::string line_;     // the row being printed, in code page 437
  std::size_t col_ = 0;  // where the head stands on it
  bool open_ = false;    // a page eject starts the row
};

}  // namespace

std::string configOutputFileProblem(const std::string& name) {
  if (!name.empty() && name.front() == '/')
    return name + " is not a name inside the data folder (it is an absolute path)";
  for (std::size_t start = 0; start <= name.size();) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    if (name.compare(start, end - start, "..") == 0 && end - start == 2)
      return name + " is not a name inside the data folder (it has \"..\" in it)";
    start = end + 1;
  }
  return {};
}

std::string outputFileProblem(const std::string& path) {
  if (path.empty() || path.back() == '/') return "no file name is given";
  const std::string folder = folderOf(path);
  // The folder test of a printer folder says the same for the output file's folder.
  const std::string problem = platform::folderProblem({platform::Destination::Kind::Folder, folder, false});
  if (!problem.empty()) return problem;
  if (screen::files().kind(path) == platform::FileKind::Directory) return path + " is a folder";
  return {};
}

std::unique_ptr<platform::PrintJob> openOutputFile(const std::string& path, int lineWidth, platform::IoResult* error,
                                                   const std::string& title) {
  std::unique_ptr<platform::PrintJob> file = platform::openFileJob(screen::files(), path, error);
  if (!file) return nullptr;
  if (isPdf(path)) return std::make_unique<PdfFileJob>(path, lineWidth, title, std::move(file));
  return std::make_unique<LineTextFileJob>(path, std::move(file));
}

std::unique_ptr<platform::PrintJob> openCsvFile(const std::string& path, platform::IoResult* error) {
  std::unique_ptr<platform::PrintJob> file = platform::openFileJob(screen::files(), path, error);
  if (!file) return nullptr;
  return std::make_unique<TextFileJob>(path, std::move(file), "\xEF\xBB\xBF");
}

print::OutputRoute outputFileRoute(const std::string& path, int lineWidth) {
  print::OutputRoute route;
  route.problem = [path] { return outputFileProblem(path); };
  route.open = [path, lineWidth](const platform::JobOptions& job, platform::IoResult* error) {
    return openOutputFile(path, lineWidth, error, job.title);
  };
  return route;
}

}  // namespace kv::print
