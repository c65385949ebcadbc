// The parsers of the package and hardware sources, on captured output kept beside this file
// (rpm, snap, flatpak and lshw are not on the build machine) and on small texts of the kernel's
// files and the JSON tools.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "discover/fake_values.h"
#include "discover/source_parsers.h"

namespace kv::test {
namespace {

using namespace kv::discover;

// An ASSERT cannot be used in a function that returns a value, so a missing fixture records a
// failure here and the caller goes on with an empty string. The binary mode hands the captured
// bytes to the parsers unchanged.
std::string fixture(const std::string& name) {
  std::ifstream in(std::string(KOVASTO_SOURCE_DIR) + "/tests/discover/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// name|version|summary|installed, and whether the default scan keeps it (no library, no runtime).
std::vector<std::string> shown(const std::vector<ListedPackage>& list) {
  std::vector<std::string> out;
  // The mark is appended only for a library or runtime, so an entry without a summary or date ends
  // in "||" when it is kept and in "|||lib" when it is not.
  for (const ListedPackage& p : list)
    out.push_back(p.package.name + "|" + p.package.version + "|" + p.package.summary + "|" + p.package.installed +
                  (isLibrary(p) ? "|lib" : ""));
  return out;
}

TEST(SourceParsersTest, PackageListsOfEachSource) {
  // The date formatter is passed in, so the expected text depends on no time zone or locale:
  // 1690000000 comes out as "t1690000000".
  const auto date = [](long long when) { return "t" + std::to_string(when); };
  EXPECT_EQ(shown(parseRpmQuery(fixture("rpm_qa.txt"), date)),
            (std::vector<std::string>{
                "bash|5.2.15-2.fc38|The GNU Bourne Again shell|t1690000000",
                "glibc|2.37-4.fc38|The GNU libc libraries|t1690000100|lib",
                "openssl-libs|3.0.9-2.fc38|A general purpose cryptography library|t1690000300|lib",
                "firefox|115.0.2-1.fc38|Mozilla Firefox Web browser|t1690000400",
            }));
  // Bases, cores and snapd are runtimes; a disabled snap is not installed for use.
  EXPECT_EQ(shown(parseSnapList(fixture("snap_list.txt"))), (std::vector<std::string>{
                                                                "core22|20230703|||lib",
                                                                "firefox|116.0-2||",
                                                                "lxd|5.16-f2b0379||",
                                                                "snapd|2.59.5|||lib",
                                                            }));
  EXPECT_EQ(shown(parseFlatpakList(fixture("flatpak_list.txt"))),
            (std::vector<std::string>{
                "org.gnome.Calculator|44.0|Perform arithmetic, scientific or financial calculations|",
                "org.gnome.Platform|44|Shared libraries used by GNOME applications||lib",
                "org.videolan.VLC|3.0.18|VLC media player, the open-source multimedia framework|",
            }));
  // dpkg: only installed packages; the file-list key of a multi-arch package; sections of libraries.
  const std::string dpkg =
      "ii \tbash\tbash\t5.2.15-2+b2\tshells\tGNU Bourne Again SHell\n"
      "ii \tlibc6\tlibc6:amd64\t2.36-9\tlibs\tGNU C Library: Shared libraries\n"
      "rc \tgone\tgone\t1.0\tutils\tremoved, its configuration left\n"
      "ii \tlibfoo-dev\tlibfoo-dev:amd64\t1.2\tlibdevel\tdevelopment files\n"
      "ii \tzlib1g\tzlib1g:amd64\t1:1.2.13\tcontrib/libs\tcompression library\n"
      "malformed line\n";
  // Six lines go in and four packages come out: the "rc" line and the line without tabs are
  // dropped without stopping the rest. "contrib/libs" counts as a library section just as "libs"
  // does, and the epoch in "1:1.2.13" stays part of the version.
  const auto listed = parseDpkgQuery(dpkg);
  EXPECT_EQ(shown(listed), (std::vector<std::string>{
                               "bash|5.2.15-2+b2|GNU Bourne Again SHell|",
                               "libc6|2.36-9|GNU C Library: Shared libraries||lib",
                               "libfoo-dev|1.2|development files||lib",
                               "zlib1g|1:1.2.13|compression library||lib",
                           }));
  // The file key is not part of the shown text, so it is checked apart: the name loses its
  // architecture, the key keeps it.
  EXPECT_EQ(listed[1].fileKey, "libc6:amd64");
  // A name with an architecture is entered both with and without it, so a lookup by either form
  // finds it; the blank line adds no empty name.
  EXPECT_EQ(parseManualList("bash\nvim:amd64\n\n"), (std::set<std::string>{"bash", "vim", "vim:amd64"}));
}

// Empty fields keep their separators, so a value that lands in the wrong field changes the text.
std::vector<std::string> shown(const std::vector<Device>& devices) {
  std::vector<std::string> out;
  for (const Device& d : devices)
    out.push_back(d.type + "|" + d.name + "|" + d.manufacturer + "|" + d.serial + "|" + d.description);
  return out;
}

TEST(SourceParsersTest, TheDeviceTreeOfLshw) {
  HostIdentity host;
  bool ok = false;
  // One call gives three results: the devices are returned, the machine's own identity goes to
  // host, and ok tells unreadable input from a tree without devices.
  const auto devices = parseLshw(fixture("lshw.json"), &host, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(host.productName, "OptiPlex 7070");
  EXPECT_EQ(host.vendor, "Dell Inc.");
  EXPECT_EQ(host.productSerial, "4KX9Q53");
  // The processor's placeholder serial comes through as it stands although isFakeSerial rejects
  // that text, so whoever uses these devices has to apply that check.
  EXPECT_EQ(shown(devices), (std::vector<std::string>{
                                "BRD|0YNVJG|Dell Inc.|/4KX9Q53/CNFCW0099J00CV/|",
                                "MEM|Memory 16 GiB|||System Memory",
                                "CPU|Intel(R) Core(TM) i7-9700 CPU @ 3.00GHz|Intel Corp.|To Be Filled By O.E.M.|U3E1",
                                "GPU|CometLake-S GT2 [UHD Graphics 630]|Intel Corporation||pci@0000:00:02.0",
                                "NIC|Ethernet Connection (7) I219-LM|Intel Corporation|D89EF312ABCD|eno1",
                                "DSK|Samsung SSD 860|Samsung|S3Z9NB0K123456A|/dev/sda, 512 GB",
                            }));
  // A list of trees (as some versions write) reads the same; no JSON is no tree.
  HostIdentity again;
  EXPECT_EQ(parseLshw("[" + fixture("lshw.json") + "]", &again, &ok).size(), devices.size());
  EXPECT_TRUE(ok);
  // ok is still true from the call before, so the parser must clear it itself when the text is not
  // JSON.
  parseLshw("lshw: not found", &again, &ok);
  EXPECT_FALSE(ok);
}

TEST(SourceParsersTest, TheKernelFilesAndTheSmallTools) {
  // Three logical processors share two physical ids (0, 0, 1), so they fold into two devices with
  // 2 threads and 1 thread. The last record has no blank line after it and must still be counted.
  const std::string cpuinfo =
      "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Xeon(R) E-2224\nphysical id\t: 0\n\n"
      "processor\t: 1\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Xeon(R) E-2224\nphysical id\t: 0\n\n"
      "processor\t: 2\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Xeon(R) E-2224\nphysical id\t: 1\n";
  EXPECT_EQ(shown(parseCpuinfo(cpuinfo)), (std::vector<std::string>{
                                              "CPU|Intel(R) Xeon(R) E-2224|Intel||2 threads, package 0",
                                              "CPU|Intel(R) Xeon(R) E-2224|Intel||1 thread, package 1",
                                          }));
  // 16262736 kB is about 15.5 GiB and is shown as 16, so the size is not simply cut to whole GiB;
  // the MemFree line has no effect.
  EXPECT_EQ(shown(parseMeminfo("MemTotal:       16262736 kB\nMemFree:         1 kB\n")),
            (std::vector<std::string>{"MEM|Memory 16 GiB|||System memory"}));
  bool ok = false;
  // Sizes come both as a number of bytes and as text ("4G"), and fields may be null. Only sda is
  // listed: sr0 is not a disk, and zram0 is left out although its type says disk. The vendor loses
  // its padding, and 1000204886016 bytes read as 1 TB in decimal units.
  const std::string lsblk =
      R"({"blockdevices": [{"name":"sda","type":"disk","size":1000204886016,"model":"WDC WD10EZEX","serial":"WD-WCC6Y1234567","vendor":"ATA     "},)"
      R"({"name":"sr0","type":"rom","size":1073741312,"model":"DVD","serial":null,"vendor":null},)"
      R"({"name":"zram0","type":"disk","size":"4G","model":null,"serial":null,"vendor":null}]})";
  EXPECT_EQ(shown(parseLsblk(lsblk, &ok)),
            (std::vector<std::string>{"DSK|WDC WD10EZEX|ATA|WD-WCC6Y1234567|sda, 1 TB"}));
  EXPECT_TRUE(ok);
  // An Ethernet link type alone is not enough: docker0 has it and is dropped as a bridge, while
  // the veth interface eth0 is kept. wg0 has no address at all, which must not upset the parser.
  const std::string ip =
      R"([{"ifname":"lo","link_type":"loopback","address":"00:00:00:00:00:00"},)"
      R"({"ifname":"enp3s0","link_type":"ether","address":"3c:52:82:0a:bc:de"},)"
      R"({"ifname":"docker0","link_type":"ether","address":"02:42:11:22:33:44","linkinfo":{"info_kind":"bridge"}},)"
      R"({"ifname":"eth0","link_type":"ether","address":"02:fc:00:00:00:01","linkinfo":{"info_kind":"veth"}},)"
      R"({"ifname":"wg0","link_type":"none"}])";
  EXPECT_EQ(shown(parseIpLink(ip, &ok)),
            (std::vector<std::string>{"NIC|enp3s0||3C52820ABCDE|enp3s0", "NIC|eth0||02FC00000001|eth0"}));
  // The manufacturer is the chip's vendor, not the "Dell" of the subsystem fields. Both the VGA
  // and the 3D class count as graphics, and the description joins the class with the slot.
  const std::string lspci =
      "00:00.0 \"Host bridge\" \"Intel Corporation\" \"8th Gen Core Processor Host Bridge\" -r07 \"Dell\" \"Device 0869\"\n"
      "00:02.0 \"VGA compatible controller\" \"Intel Corporation\" \"UHD Graphics 630\" -r02 \"Dell\" \"Device 0869\"\n"
      "01:00.0 \"3D controller\" \"NVIDIA Corporation\" \"TU117M\" -ra1 \"Dell\" \"Device 0869\"\n";
  EXPECT_EQ(shown(parseLspci(lspci)),
            (std::vector<std::string>{"GPU|UHD Graphics 630|Intel Corporation||VGA compatible controller 00:02.0",
                                      "GPU|TU117M|NVIDIA Corporation||3D controller 01:00.0"}));
}

TEST(SourceParsersTest, OsRelease) {
  // Values may stand in double quotes, single quotes or none, and PRETTY_NAME wins over NAME.
  const OperatingSystem os = parseOsRelease(
      "# comment\nNAME=\"Fedora Linux\"\nVERSION_ID=38\nID=fedora\n"
      "PRETTY_NAME='Fedora Linux 38 (Workstation Edition)'\n");
  EXPECT_EQ(os.id + "|" + os.version + "|" + os.name, "fedora|38|Fedora Linux 38 (Workstation Edition)");
  // Without PRETTY_NAME the name is built from NAME and VERSION.
  EXPECT_EQ(parseOsRelease("NAME=Alpine\nVERSION=3.18\n").name, "Alpine 3.18");
}

TEST(SourceParsersTest, FakeSerialsAndUuids) {
  // Letter case and surrounding or inner blanks do not make a placeholder real: both spellings of
  // the O.E.M. text and " 0000 0000 " are caught.
  for (const char* fake : {"", "To be filled by O.E.M.", "To Be Filled By O.E.M.", "Default string", "Not Specified",
                           "0", "00000000", "XXXXXXXXXX", "None", "System Serial Number", "123456789",
                           "ffffffff-ffff-ffff-ffff-ffffffffffff", " 0000 0000 "})
    EXPECT_TRUE(isFakeSerial(fake)) << fake;
  for (const char* real : {"4KX9Q53", "S3Z9NB0K123456A", "CZC1234XYZ", "PF0ABCDE"})
    EXPECT_FALSE(isFakeSerial(real)) << real;
  EXPECT_TRUE(isFakeUuid("00000000-0000-0000-0000-000000000000"));
  // This one has varied digits, so a test for one repeated digit would not be enough.
  EXPECT_TRUE(isFakeUuid("03000200-0400-0500-0006-000700080009"));
  EXPECT_FALSE(isFakeUuid("4c4c4544-0042-3510-8052-b4c04f4b5a33"));
  EXPECT_EQ(macSerial("d8:9e:f3:12:ab:cd"), "D89EF312ABCD");
  // An all-zero address gives no serial, as does text that is not an address, so such interfaces
  // do not end up sharing one.
  EXPECT_EQ(macSerial("00:00:00:00:00:00"), "");
  EXPECT_EQ(macSerial("not a mac"), "");
}

}  // namespace
}  // namespace kv::test
