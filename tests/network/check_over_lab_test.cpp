// --check on a station's coherent mount of the lab, where it checks the tables at once and reads
// past the client's cache through its read-only descriptors: its report is the one the same
// folder gives from the mount beside the server, line for line, with or without damage.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "network/network_lab.h"
#include "support/cli_run.h"
#include "support/temp_folder.h"

namespace kv::test {
namespace {

class CheckOverTheLab : public NetworkTest {};

// The report of --check on folder, with its exit status in front.
std::string checkOf(const std::string& folder) {
  RunResult r = runKovasto({"--check", "--wait", "0", "--data", folder});
  return std::to_string(r.status) + "\n" + r.out;
}

TEST_F(CheckOverTheLab, AStationsMountGivesTheReportOfTheMountBesideTheServer) {
  const NetworkLab& lab = this->lab();
  ShareFolder share(lab);
  const std::string near = share.on(lab.near());
  const std::string station = share.on(lab.station(1));
  TempDir csv;
  {
    std::ofstream sys(csv.file("sys.csv"));
    sys << "sys_no,name\n";
    for (int i = 0; i < 20; ++i) sys << "SYS" << 10 + i << ",Owner " << i << "\n";
    std::ofstream sw(csv.file("sw.csv"));
    sw << "sys_no,prodname,ptype,vendor,comments\n";
    for (int i = 0; i < 300; ++i)
      sw << "SYS" << 10 + i % 20 << ",Product " << (i * 37) % 300 << ",WP,ACME," << (i % 3 ? "" : "A licence text")
         << "\n";
  }
  ASSERT_EQ(runKovasto({"--data", near, "--init", "--owner", "Lab"}).status, 0);
  ASSERT_EQ(runKovasto({"--data", near, "--import", "system", csv.file("sys.csv"), "-q"}).status, 0);
  ASSERT_EQ(runKovasto({"--data", near, "--import", "softwre", csv.file("sw.csv"), "--add-codes", "-q"}).status, 0);

  const std::string healthy = checkOf(near);
  EXPECT_NE(healthy.find("30 files: 30 ok"), std::string::npos) << healthy;
  EXPECT_EQ(checkOf(station), healthy);

  // A record's deletion mark made wrong through the mount beside the server: the station's
  // check reads it past its client's cache and names it on the table's line.
  {
    std::fstream dbf(near + "/softwre.dbf", std::ios::in | std::ios::out | std::ios::binary);
    char head[10];
    dbf.read(head, sizeof head);
    const unsigned headerLength = static_cast<unsigned char>(head[8]) | static_cast<unsigned char>(head[9]) << 8;
    dbf.seekp(headerLength);
    dbf.put('X');
  }
  const std::string damaged = checkOf(near);
  EXPECT_NE(damaged.find("softwre.dbf: record 1: deletion mark"), std::string::npos) << damaged;
  EXPECT_EQ(checkOf(station), damaged);
}

}  // namespace
}  // namespace kv::test
