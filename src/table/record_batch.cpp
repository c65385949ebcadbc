#include "table/record_batch.h"

namespace kv::table {

Status RecordBatch::read(DbfFile& dbf, std::vector<std::uint32_t> recnos) {
  batch_.clear();
  std::sort(recnos.begin(), recnos.end());
  recnos.erase(std::unique(recnos.begin(), recnos.end()), recnos.end());
  const std::size_t len = dbf.recordLength();
  // Records close together are read in one piece, the few records between them included.
  const std::uint32_t gap = static_cast<std::uint32_t>(std::max<std::size_t>(1, 4096 / len));
  const std::uint32_t most = static_cast<std::uint32_t>(std::max<std::size_t>(1, kBytes / len));
  std::string chunk;
  for (std::size_t i = 0; i < recnos.size();) {
    std::size_t j = i;
    while (j + 1 < recnos.size() && recnos[j + 1] - recnos[j] <= gap && recnos[j + 1] - recnos[i] < most) ++j;
    const std::uint32_t first = recnos[i], n = recnos[j] - first + 1;
    // A record that stands alone is read straight into its place in the batch.
    std::string& into = i == j ? batch_[first] : chunk;
    Status s = dbf.readRecords(first, n, &into);
    if (!s && i == j) batch_.erase(first);
    if (s) {
      if (i != j)
        for (std::size_t k = i; k <= j; ++k)
          batch_[recnos[k]].assign(chunk, static_cast<std::size_t>(recnos[k] - first) * len, len);
    } else if (s.code() == Status::Code::Invalid) {
      // Some lie past the count (an entry for a record that is not there): those stay out.
      for (std::size_t k = i; k <= j; ++k) {
        Status one = dbf.readRecord(recnos[k], &chunk);
        if (one) batch_[recnos[k]] = chunk;
        else if (one.code() != Status::Code::Invalid) return one;
      }
    } else {
      return s;
    }
    i = j + 1;
  }
  return Status::success();
}

}  // namespace kv::table
