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

class OutputFileJob final : public platform::PrintJob {
 public:
  OutputFileJob(std::string path, int lineWidth) : path_(std::move(path)), lineWidth_(lineWidth) {}

  platform::IoResult write(std::string_view bytes) override {
    printed_.append(bytes);
    return platform::IoResult::success();
  }

  platform::IoResult finish(std::string* where) override {
    std::string content;
    if (isPdf(path_)) {
      std::string error;
      if (!renderPdf(printedPages(printed_), lineWidth_, &content, &error))
        return platform::IoResult::failure(path_ + ": " + error);
    } else {
      content = platform::cp437ToUtf8(printed_);
    }
    const platform::IoResult r = replaceFile(path_, content);
    if (!r) return platform::IoResult::failure(r.message.empty() ? path_ + ": cannot be written" : r.message);
    if (where) *where = path_;
    return r;
  }

 private:
  std::string path_;
  int lineWidth_;
  std::string printed_;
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

std::unique_ptr<platform::PrintJob> openOutputFile(const std::string& path, int lineWidth) {
  return std::make_unique<OutputFileJob>(path, lineWidth);
}

screen::OutputRoute outputFileRoute(const std::string& path, int lineWidth) {
  screen::OutputRoute route;
  route.name = path;
  route.problem = [path] { return outputFileProblem(path); };
  route.open = [path, lineWidth](const platform::JobOptions&, platform::IoResult*) {
    return openOutputFile(path, lineWidth);
  };
  return route;
}

}  // namespace kv::output
