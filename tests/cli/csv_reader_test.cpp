// The CSV reader read row by row: the rows and their lines whatever sizes the file's reads come
// in, a row's fields not carried into the next row when the reader reuses their room, and the
// digest that tells the import's two readings of one file apart from readings of a changed file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/csv_reader.h"

namespace kv::test {
namespace {

// A file held in memory whose reads return at most step bytes each.
class SteppedFile final : public platform::File {
 public:
  SteppedFile(std::string bytes, std::size_t step) : bytes_(std::move(bytes)), step_(step) {}
  const std::string& path() const override { return path_; }
  platform::IoResult read(std::uint64_t offset, std::size_t n, char* buf, std::size_t* got) override {
    *got = offset >= bytes_.size() ? 0 : bytes_.copy(buf, std::min(n, step_), static_cast<std::size_t>(offset));
    return platform::IoResult::success();
  }
  platform::IoResult write(std::uint64_t, std::string_view) override {
    return platform::IoResult::failure("read-only");
  }
  platform::IoResult size(std::uint64_t* out) override {
    *out = bytes_.size();
    return platform::IoResult::success();
  }
  platform::IoResult truncate(std::uint64_t) override { return platform::IoResult::failure("read-only"); }
  platform::IoResult sync() override { return platform::IoResult::success(); }
  platform::LockResult lock(std::uint64_t, std::uint64_t, bool) override { return platform::LockResult::Granted; }
  void unlock(std::uint64_t, std::uint64_t) override {}

 private:
  std::string bytes_, path_ = "in.csv";
  std::size_t step_;
};

struct Read {
  std::vector<cli::CsvRow> rows;
  std::uint64_t digest = 0;
};

Read readAll(const std::string& bytes, std::size_t step) {
  SteppedFile file(bytes, step);
  cli::CsvReader reader(file);
  Read out;
  cli::CsvRow row;
  std::string error;
  while (reader.next(&row, &error)) out.rows.push_back(row);
  EXPECT_EQ(error, "");
  out.digest = reader.digest();
  return out;
}

TEST(CsvReaderTest, RowsAndDigestDoNotDependOnTheSizesOfTheReads) {
  const std::string csv = "a,bb,ccc\r\nlong field of more than sixteen bytes,\"two\nlines\",x\n\n,,\nd,e,f\n";
  const Read whole = readAll(csv, 1 << 20);
  ASSERT_EQ(whole.rows.size(), 3u);
  EXPECT_EQ(whole.rows[1].fields,
            (std::vector<std::string>{"long field of more than sixteen bytes", "two\nlines", "x"}));
  EXPECT_EQ(whole.rows[2].fields, (std::vector<std::string>{"d", "e", "f"}));
  EXPECT_EQ(whole.rows[2].line, 6);
  for (std::size_t step : {1, 3, 7, 8, 9, 13}) {
    const Read stepped = readAll(csv, step);
    EXPECT_EQ(stepped.digest, whole.digest) << step;
    ASSERT_EQ(stepped.rows.size(), whole.rows.size()) << step;
    for (std::size_t r = 0; r < whole.rows.size(); ++r) {
      EXPECT_EQ(stepped.rows[r].fields, whole.rows[r].fields) << step;
      EXPECT_EQ(stepped.rows[r].line, whole.rows[r].line) << step;
    }
  }
}

TEST(CsvReaderTest, ADigestChangesWithAnyByteAndWithTheLength) {
  const std::string csv = "sys_no,prodname\nSYS1,Editor\nSYS2,Sheet\n";
  const std::uint64_t digest = readAll(csv, 1 << 20).digest;
  for (std::size_t at = 0; at < csv.size(); ++at) {
    std::string changed = csv;
    changed[at] = changed[at] == 'Z' ? 'Y' : 'Z';
    EXPECT_NE(readAll(changed, 5).digest, digest) << at;
  }
  EXPECT_NE(readAll(csv + "X\n", 1 << 20).digest, digest);
  EXPECT_NE(readAll(csv.substr(0, csv.size() - 8), 1 << 20).digest, digest);
}

}  // namespace
}  // namespace kv::test
