// Reading a CSV file (RFC 4180) through libcsv, strictly: a quote inside an unquoted field, a
// character after a closing quote, or a quoted field that is never closed is an error naming its
// line. Fields keep their blanks (no trimming: a blank may belong to the text). Each row carries
// the line it starts on, so that every later problem can be named by line; a field with line
// breaks inside its quotes makes the lines after it count on. Empty lines, and lines of nothing
// but delimiters (spreadsheets write those below the data), are left out. A UTF-8 byte order mark
// at the start is removed.
//
// The delimiter is a comma unless given (a semicolon, as spreadsheets write where the comma is
// the decimal sign; a tab).
//
// CsvReader reads a file row by row, a chunk at a time, so that a file of any size is read in
// the memory of a few rows; parseCsv reads a text held whole.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"

namespace kv::cli {

struct CsvRow {
  long line = 0;  // 1-based line of the file the row starts on
  std::vector<std::string> fields;
};

class CsvReader {
 public:
  // Reads file from its start. byteOrderMark: a UTF-8 byte order mark at the start is left out.
  CsvReader(platform::File& file, char delimiter = ',', bool byteOrderMark = true);
  ~CsvReader();
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;

  // The next row in *row: true. False at the end of the file (*error empty), or when the file is
  // not well-formed CSV or cannot be read (*error: "line 7: ..." or the read's message).
  bool next(CsvRow* row, std::string* error);
  // A digest of every byte read so far: two reads of a file that changed in between differ.
  std::uint64_t digest() const;

  class Parser;  // the libcsv parser and the rows it has found (csv_reader.cpp)

 private:
  platform::File& file_;
  std::unique_ptr<Parser> parser_;
  std::uint64_t offset_ = 0;
  void addToDigest(std::string_view bytes);

  std::uint64_t digest_ = 0xcbf29ce484222325ull;
  std::uint64_t pending_ = 0;  // the bytes of an unfinished group of eight, the first lowest
  unsigned pendingBytes_ = 0;
  bool byteOrderMark_;
  bool ended_ = false;
};

// Parses text; false with *error ("line 7: ...") when it is not well-formed CSV.
bool parseCsv(std::string_view text, std::vector<CsvRow>* rows, std::string* error, char delimiter = ',');

}  // namespace kv::cli
