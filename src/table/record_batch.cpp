#include "table/record_batch.h"

namespace kv::table {

// The runs of one batch are read together (DbfFile::readRuns): on a network file system they go
// out at once, so a batch costs about one round trip however scattered its records lie.
Status RecordBatch::read(DbfFile& dbf, std::vector<std::uint32_t> recnos) {
  clear();
  std::sort(recnos.begin(), recnos.end());
  recnos.erase(std::unique(recnos.begin(), recnos.end()), recnos.end());
  const std::size_t len = dbf.recordLength();
  // Records close together are read in one piece, the few records between them included; on a
  // network file system any that lie within one batch's bytes of each other, since there a read
  // of 64 KiB costs hardly more than one of a record.
  const std::size_t near = dbf.remote() ? kBytes : 4096;
  const std::uint32_t gap = static_cast<std::uint32_t>(std::max<std::size_t>(1, near / len));
  const std::uint32_t most = static_cast<std::uint32_t>(std::max<std::size_t>(1, kBytes / len));
  std::vector<DbfFile::RecordRun> runs;
  std::vector<std::pair<std::size_t, std::size_t>> members;  // the recnos positions of each run
  for (std::size_t i = 0; i < recnos.size();) {
    std::size_t j = i;
    while (j + 1 < recnos.size() && recnos[j + 1] - recnos[j] <= gap && recnos[j + 1] - recnos[i] < most) ++j;
    runs.push_back({recnos[i], recnos[j] - recnos[i] + 1, {}, {}});
    members.emplace_back(i, j);
    i = j + 1;
  }
  if (Status s = dbf.readRuns(runs); !s) return s;
  length_ = len;
  bytes_.reserve(recnos.size() * len);
  std::string one;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    DbfFile::RecordRun& run = runs[r];
    const auto [i, j] = members[r];
    if (run.status) {
      for (std::size_t k = i; k <= j; ++k) {
        recnos_.push_back(recnos[k]);
        bytes_.append(run.bytes, static_cast<std::size_t>(recnos[k] - run.first) * len, len);
      }
    } else if (run.status.code() == Status::Code::Invalid) {
      // Some lie past the count (an entry for a record that is not there): those stay out.
      for (std::size_t k = i; k <= j; ++k) {
        Status s = dbf.readRecord(recnos[k], &one);
        if (s) {
          recnos_.push_back(recnos[k]);
          bytes_ += one;
        } else if (s.code() != Status::Code::Invalid) {
          return s;
        }
      }
    } else {
      return run.status;
    }
  }
  return Status::success();
}

}  // namespace kv::table
