// The sharing runs of the local tests again over the network lab, each station on a client
// mount of its own, so that locks, appends and index pages cross between clients of a real
// network file system; the index files equal a fresh build at the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "network/network_lab.h"
#include "support/sharing_runs.h"

namespace kv::test {
namespace {

class SharingOverTheLab : public NetworkTest {};

TEST_F(SharingOverTheLab, StationsOnTheirOwnMountsAddAndChangeAtOnceAndLoseNothing) {
  const NetworkLab& lab = this->lab();
  ShareFolder share(lab);
  std::vector<std::string> stations;
  for (int i = 1; i <= 4; ++i) stations.push_back(share.on(lab.station(i)));
  concurrentStationsLoseNothing(stations, share.on(lab.near()));
}

TEST_F(SharingOverTheLab, AReaderOnItsOwnMountSeesEachRecordOnceInOrderWhileOthersWrite) {
  const NetworkLab& lab = this->lab();
  ShareFolder share(lab);
  std::vector<std::string> writers;
  for (int i = 1; i <= 3; ++i) writers.push_back(share.on(lab.station(i)));
  aReaderScanningWhileStationsWrite(writers, share.on(lab.station(4)));
}

}  // namespace
}  // namespace kv::test
