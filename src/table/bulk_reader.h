// Reads the records of one pass over a table (ascending record numbers, mostly in a row) many at
// a time, a chunk of the file per read: the passes over every record (counts, scans, copies,
// index builds) pay one read per chunk rather than one per record.
#pragma once

#include <cstdint>
#include <string>

#include "table/dbf_file.h"
#include "table/status.h"

namespace kv::table {

class BulkReader {
 public:
  // pastCount: the records past the header's count are read too (DbfFile::readAnyRecords).
  explicit BulkReader(DbfFile& dbf, bool pastCount = false) : dbf_(dbf), pastCount_(pastCount) {}
  Status read(std::uint32_t recno, std::string* out);

 private:
  DbfFile& dbf_;
  bool pastCount_;
  std::string chunk_;
  std::uint32_t first_ = 0, n_ = 0;
};

}  // namespace kv::table
