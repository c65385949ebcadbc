#include "table/bulk_reader.h"

#include <algorithm>

namespace kv::table {

Status BulkReader::read(std::uint32_t recno, std::string* out) {
  if (recno < first_ || recno - first_ >= n_) {
    // On a network file system a read costs a round trip more than its bytes (its pieces go
    // out together, posix_file.cpp): a chunk there is larger.
    const std::size_t chunkBytes = dbf_.remote() ? 1024 * 1024 : 256 * 1024;
    std::uint32_t count = 0;
    if (Status s = pastCount_ ? dbf_.allRecords(&count) : dbf_.recordCount(&count); !s) return s;
    if (recno < 1 || recno > count) return pastCount_ ? dbf_.readAnyRecord(recno, out) : dbf_.readRecord(recno, out);
    std::uint32_t n = static_cast<std::uint32_t>(std::max<std::size_t>(1, chunkBytes / dbf_.recordLength()));
    n = std::min(n, count - recno + 1);
    if (Status s = pastCount_ ? dbf_.readAnyRecords(recno, n, &chunk_) : dbf_.readRecords(recno, n, &chunk_); !s) {
      n_ = 0;
      return s;
    }
    first_ = recno;
    n_ = n;
  }
  const std::size_t len = dbf_.recordLength();
  out->assign(chunk_, static_cast<std::size_t>(recno - first_) * len, len);
  return Status::success();
}

}  // namespace kv::table
