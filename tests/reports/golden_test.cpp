// The printed bytes of the fixed reports on small inventories, one case per behaviour that the
// page layout depends on: page breaks, continuation pages, print levels, the two columns of the
// vendor directory and their overprinting.
#include <functional>

#include "report_fixture.h"
#include "reports/full_report.h"
#include "reports/list_reports.h"
#include "reports/vendor_directory.h"
#include "screen/draw.h"

namespace kv::test {
namespace {

using screen::padRight;

// Expected fields are built at their full width, because the blanks that fill a column are part of
// the printed bytes.
std::string pad(const std::string& s, std::size_t width) { return padRight(s, width); }

// The expected headings hold these texts literally, so the clock the reports read has to stand at
// this date and time.
const std::string kDate = "Date: 12/21/26", kTime = "Time: 10:00:00";
const std::string kEquals(78, '='), kDots(78, '.');

// Five rows. The page number is set right in six columns: page 1 has five blanks before its digit.
// A number of more than six digits would make the unsigned subtraction wrap.
std::vector<std::string> fullHeading(int page) {
  return {row(37, "Kovasto"), row(23, "Full Detail Report For All Systems"),
          row({{0, "Page No." + pad("", 6 - std::to_string(page).size()) + std::to_string(page)}, {64, kDate}}),
          row(64, kTime), kEquals};
}

// Five rows, the first one blank, repeated on a continuation page. The row counts in the cases
// below rely on this number, and the trailing blanks are printed too.
const std::vector<std::string> kSoftwareHead = {
    "", "Installed Software Products >>>", "", "Product Name              Registration    TYP Versn  Vendor          ",
    "========================= =============== === ====== =============== "};
const std::vector<std::string> kHardwareHead = {"", "Installed Hardware Products >>>", "",
                                                "Product                   Serial Number   Typ Vendor          ",
                                                "========================= =============== === =============== "};

// The left side is taken by value, so appending changes a copy and the shared heads stay as they
// are. One operand must already be a vector, which is why single rows are written as a vector in
// braces in the cases.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A page as printed: the form feed, then each row on the next line.
std::string page(const std::vector<std::string>& rows) {
  // The line end comes before each row, not after it. Row 0 of a page is therefore empty, and a
  // page's last row has no line end until something follows: this is why the cases add a final CR
  // LF for the closing row.
  std::string out = "\f";
  for (const std::string& r : rows) out += "\r\n" + r;
  return out;
}

// The two key fields go in front of the optional ones, so a case names only the fields it is
// about.
FieldValues software(const std::string& sysNo, const std::string& name, FieldValues more = {}) {
  more.insert(more.begin(), {{"sys_no", sysNo}, {"prodname", name}});
  return more;
}

// The number has three digits with leading zeros, so that the order as text is also the order of
// counting: Prog002 comes before Prog010. The names run from 001 to count.
std::vector<FieldValues> numbered(const std::string& sysNo, int count, const std::string& stem) {
  std::vector<FieldValues> out;
  for (int i = 1; i <= count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%03d", stem.c_str(), i);
    out.push_back(software(sysNo, name));
  }
  return out;
}

// A record with nothing but a name still prints its empty columns at full width, so the row is
// always 53 + 15 = 68 characters long.
std::string softwareRow(const std::string& name) {
  return row({{0, pad(name, 25)}, {26, pad("", 15)}, {42, pad("", 3)}, {46, pad("", 6)}, {53, pad("", 15)}});
}
// The type and vendor columns are blank here. The row is 46 + 15 = 61 characters long, one column
// fewer than a software row has.
std::string hardwareRow(const std::string& name, const std::string& serial = "") {
  return row({{0, pad(name, 25)}, {26, pad(serial, 15)}, {42, pad("", 3)}, {46, pad("", 15)}});
}

// The system block of a system that has only its number.
std::vector<std::string> bareBlock(const std::string& sysNo) {
  // Ten rows, counted in the page totals below. Empty fields keep their width, and a phone number
  // of zero still prints its brackets, its dash and a last 0, as does an extension of zero with
  // three blanks before it.
  return {row({{0, "System......."}, {15, pad(sysNo, 15)}}),
          row({{0, "Serial No...."}, {15, pad("", 15)}}),
          row({{0, "Description.."}, {15, pad("", 45)}}),
          " ",
          row({{0, "Name........."}, {15, pad("", 30)}}),
          row({{0, "Address......"}, {15, pad("", 40)}}),
          row(15, pad("", 40)),
          row({{0, "City........."}, {15, pad("", 30)}, {50, "ST...."}, {57, "  "}, {60, "ZIP..."}, {67, pad("", 10)}}),
          row({{0, "Pri Phone...."},
               {15, "(   )    -   0"},
               {30, "   0"},
               {40, "Sec Phone...."},
               {55, "(   )    -   0"},
               {70, "   0"}}),
          kDots};
}

// Two records are special. Vendor 1 has a city of 25 letters, which makes its city line too long
// for the left column, and vendor 19 has phone 0, which must print no phone line text.
std::vector<FieldValues> vendors(int count) {
  std::vector<FieldValues> out;
  for (int i = count; i >= 1; --i) {  // entered backwards: the directory sorts them
    // Two digits with a leading zero: 7 gives 107 and then "07". This holds for counts up to 99;
    // beyond that the texts no longer sort by number.
    const std::string n = std::to_string(100 + i).substr(1);
    out.push_back({{"vendor", "V" + n},
                   {"vendname", "Vendor " + n},
                   {"vaddr1", n + " High St"},
                   {"vcity", i == 1 ? "Llanfairpwllgwyngyllgoger" : "Town"},
                   {"vstate", "WA"},
                   {"vzip", "1234567890"},
                   {"vphone", i == 19 ? 0.0 : 5550000000.0 + i}});
  }
  return out;
}

// Five blanks and one digit fill the same six columns as in fullHeading, so this works for pages 1
// to 9.
std::vector<std::string> vendorHeading(int page) {
  return {row(36, "Kovasto"), row(24, "Vendor / Manufacture Directory"),
          row({{0, "Page No.     " + std::to_string(page)}, {64, kDate}}), row(64, kTime), kEquals};
}

// The defaults describe an empty half of a pair: one blank for each text line and no phone. A
// vendor that exists has its blank second address padded to 30 instead, so the two print
// differently.
struct Entry {
  std::string name = " ", addr1 = " ", addr2 = " ", city = " ", phone;
};

// Has to agree with the records made by vendors(). For 7 the phone 5550000007 becomes "(555)
// 000-0007", and 19 has none.
Entry vendorEntry(int i) {
  const std::string n = std::to_string(100 + i).substr(1);
  return {pad("Vendor " + n, 35), pad(n + " High St", 30), pad("", 30),
          (i == 1 ? "Llanfairpwllgwyngyllgoger" : "Town") + std::string(", WA 1234567890"),
          i == 19 ? "" : "(555) 000-00" + n};
}

// Six rows for each pair: four text lines, the phone line and the rule. Nine pairs and the five
// heading rows give 59 rows on a page, after the empty row 0.
std::vector<std::string> pairRows(const Entry& l, const Entry& r) {
  std::vector<std::string> out;
  // Walks the four text fields through member pointers, in printing order. A left text longer than
  // 38 characters runs past the column rule, and the row then goes back with a CR to overprint it.
  for (auto item : {&Entry::name, &Entry::addr1, &Entry::addr2, &Entry::city})
    out.push_back(row({{0, l.*item}, {38, "|"}, {40, r.*item}}));
  // Without a left phone the row holds nothing up to the rule at column 38, not even the word
  // "Phone:". The right half is left out in the same way.
  std::vector<std::pair<int, std::string>> phone = {{0, ""}};
  if (!l.phone.empty()) phone = {{0, "Phone:"}, {7, l.phone}};
  phone.push_back({38, "|"});
  if (!r.phone.empty()) phone.insert(phone.end(), {{40, "Phone:"}, {47, r.phone}});
  out.push_back(row(phone));
  // The line of 78 equals signs is printed first and the plus is struck over it at column 38, so
  // the order of the two items matters.
  out.push_back(row({{0, kEquals}, {38, "+"}}));
  return out;
}

// One report run in three steps: data fills the tables, report prints, and check gets the bytes of
// the finished job. The name becomes part of the test's name.
struct Case {
  const char* name;
  std::function<void(ReportFixture&)> data;
  std::function<void()> report;
  std::function<void(const std::string& bytes)> check;
};

// GoogleTest finds this overload by its name and shows the case as its name. Without it a failure
// would show the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The layouts below are what a printer device gets: continuous paper, moved on to a new sheet
// by the ejects before the first page.
class Golden : public ReportFixture, public ::testing::WithParamInterface<Case> {
 protected:
  // Every case starts on a device. The queue test switches over between its two runs.
  Golden() { toDevice(); }
  void toDevice() { data.sh.printer.destinations[0] = {platform::Destination::Kind::Device, "printers/lp0", false}; }
  // Replaces the entry for printer 0, so it affects jobs started afterwards.
  void toQueue() { data.sh.printer.destinations[0] = {platform::Destination::Kind::Queue, "office", false}; }
};

TEST_P(Golden, PrintsExactly) {
  const Case& c = GetParam();
  c.data(*this);
  c.report();
  // Stops here when no job was finished. The checks index into the pages, and their messages would
  // say nothing about a missing job.
  ASSERT_FALSE(printed().empty()) << "no finished job";
  c.check(printed());
}

// The device's bytes without the form feeds that come before the first page heading.
std::string withoutLeadingEjects(const std::string& bytes) {
  // The first "Kovasto" marks the start of the first heading. Where a report has no heading, as
  // with no systems at all, the whole output counts as what comes before it.
  const std::size_t first = bytes.find("Kovasto");
  std::string head = bytes.substr(0, first == std::string::npos ? bytes.size() : first);
  // Takes out the form feeds alone: the reset and setup lines of the wide lists stand before the
  // heading too and have to stay. Form feeds between later pages are not touched.
  std::erase(head, '\f');
  return head + (first == std::string::npos ? std::string() : bytes.substr(first));
}

// A queue starts every job on a fresh sheet: the same report there begins without the ejects
// that would leave its first sheets blank, and is otherwise byte for byte the device's.
TEST_P(Golden, ToAQueueStartsWithoutAPageEject) {
  const Case& c = GetParam();
  c.data(*this);
  c.report();
  // Kept as a copy before the second run, since printed() then gives the bytes of the new job.
  const std::string device = printed();
  toQueue();
  // Runs the same report on the same tables again, so only the destination differs between the two
  // jobs.
  c.report();
  ASSERT_EQ(jobs(), 2u);
  const std::string queue = printed();
  EXPECT_EQ(data.sh.printer.jobs.back().where.name, "office");
  EXPECT_EQ(queue, withoutLeadingEjects(device));
  // States the rule directly, apart from the helper. If there is no heading, find gives npos and
  // the whole job is searched.
  EXPECT_EQ(queue.substr(0, queue.find("Kovasto")).find('\f'), std::string::npos);
}

// The whole bytes of two queue jobs, as the printer folder's and queue's users see them.
TEST_F(ReportFixture, QueueJobsOfTheVendorDirectoryAndTheListBeginOnTheirFirstRow) {
  // This test uses ReportFixture itself, so the switch to a device in Golden's constructor does
  // not apply.
  data.add("vendor", vendors(18));
  reports::VENDIR();
  std::vector<std::string> rows = vendorHeading(1);
  // The directory runs down the left column and then down the right one: vendor 1 stands beside
  // 10, and 9 beside 18.
  for (int k = 1; k <= 9; ++k) rows = rows + pairRows(vendorEntry(k), vendorEntry(k + 9));
  std::string expected;
  for (const std::string& r : rows) expected += "\r\n" + r;
  EXPECT_EQ(printed(), expected + "\r\n");

  reports::SWRPT("I");
  const std::string blanks(50, ' ');
  // Two lines of CR LF and 50 blanks are 2 * 52 = 104 bytes. The next CR LF and the 72 blanks
  // before the centred name bring it to 178, where the heading text begins.
  EXPECT_EQ(printed().substr(0, 2 * 52 + 2 + 72), "\r\n" + blanks + "\r\n" + blanks + "\r\n" + std::string(72, ' '));
  EXPECT_EQ(printed().substr(2 * 52 + 2 + 72, 7), "Kovasto");
}

// Every entry runs under both parameterised tests, so its report must be able to run twice on the
// same data. The checks see the bytes of the device run only.
const std::vector<Case> kCases = {
    {"FullReportOfNoSystemsIsTheClosingRowOnly", [](ReportFixture&) {}, [] { reports::FRPT(); },
     [](const std::string& b) { EXPECT_EQ(b, "\r\n"); }},

    {"SystemWithoutSoftwareInFull",
     [](ReportFixture& f) {
       f.data.add("system", {systemRecord("SYS1", {{"sys_ser", "SER-9"},
                                                   {"desc", "Main server"},
                                                   {"name", "Ann Smith"},
                                                   {"address1", "1 Main St"},
                                                   {"address2", "Floor 2"},
                                                   {"city", "Springfield"},
                                                   {"state", "IL"},
                                                   {"zip", "62701"},
                                                   {"priphone", 5551234567.0},
                                                   {"priext", 12},
                                                   {"secphone", 5559876543.0},
                                                   {"secext", 345}})});
       f.data.add("hardwre", {{{"sys_no", "SYS1"},
                               {"prodname", "Laser printer"},
                               {"ser_no", "LP-1"},
                               {"dtype", "PRN"},
                               {"vendor", "ACME"}}});
     },
     [] { reports::FRPT(); },
     [](const std::string& b) {
       // The same ten rows as bareBlock, filled in. Each value is padded to its field's width, and
       // extensions are set right in four columns: 12 becomes two blanks and "12".
       const std::vector<std::string> block = {row({{0, "System......."}, {15, pad("SYS1", 15)}}),
                                               row({{0, "Serial No...."}, {15, pad("SER-9", 15)}}),
                                               row({{0, "Description.."}, {15, pad("Main server", 45)}}),
                                               " ",
                                               row({{0, "Name........."}, {15, pad("Ann Smith", 30)}}),
                                               row({{0, "Address......"}, {15, pad("1 Main St", 40)}}),
                                               row(15, pad("Floor 2", 40)),
                                               row({{0, "City........."},
                                                    {15, pad("Springfield", 30)},
                                                    {50, "ST...."},
                                                    {57, "IL"},
                                                    {60, "ZIP..."},
                                                    {67, pad("62701", 10)}}),
                                               row({{0, "Pri Phone...."},
                                                    {15, "(555) 123-4567"},
                                                    {30, "  12"},
                                                    {40, "Sec Phone...."},
                                                    {55, "(555) 987-6543"},
                                                    {70, " 345"}}),
                                               kDots};
       const std::string hw =
           row({{0, pad("Laser printer", 25)}, {26, pad("LP-1", 15)}, {42, "PRN"}, {46, pad("ACME", 15)}});
       // With no software the row of dots follows the software heading directly. The final CR LF
       // is the closing row of the report.
       EXPECT_EQ(b, page(fullHeading(1) + block + kSoftwareHead + std::vector<std::string>{kDots} + kHardwareHead +
                         std::vector<std::string>{hw}) +
                        "\r\n");
     }},

    {"ThirtyTwoProgramsContinueOnAPageWithTheHardware",
     [](ReportFixture& f) {
       f.data.add("system", {systemRecord("SYS1"), systemRecord("SYS2")});
       f.data.add("softwre", numbered("SYS1", 32, "Prog"));
       f.data.add("hardwre", {{{"sys_no", "SYS1"}, {"prodname", "Disk"}}, {{"sys_no", "SYS2"}, {"prodname", "Tape"}}});
     },
     [] { reports::FRPT(); },
     [](const std::string& b) {
       // Page 1 is full after 1 + 5 + 10 + 5 + 32 = 53 rows. The dots that end the software
       // therefore move to page 2, under a repeated software heading, and the hardware follows
       // them there.
       std::vector<std::string> programs;
       for (int i = 1; i <= 32; ++i)
         programs.push_back(softwareRow("Prog" + pad(std::to_string(1000 + i).substr(1), 3)));
       // Each system begins a new page, and the page number runs on over the systems: SYS2 is on
       // page 3.
       const std::string expected =
           page(fullHeading(1) + bareBlock("SYS1") + kSoftwareHead + programs) +
           page(fullHeading(2) + kSoftwareHead + std::vector<std::string>{kDots} + kHardwareHead +
                std::vector<std::string>{hardwareRow("Disk")}) +
           page(fullHeading(3) + bareBlock("SYS2") + kSoftwareHead + std::vector<std::string>{kDots} + kHardwareHead +
                std::vector<std::string>{hardwareRow("Tape")}) +
           "\r\n";
       EXPECT_EQ(b, expected);
     }},

    {"SoftwareEndingAtLine55BreaksAfterTheFirstHardwareRow",
     [](ReportFixture& f) {
       f.data.add("system", {systemRecord("SYS1")});
       // One program fewer than in the case before: now the dots, the hardware heading and one
       // hardware row still fit on page 1.
       f.data.add("softwre", numbered("SYS1", 31, "Prog"));
       f.data.add("hardwre", {{{"sys_no", "SYS1"}, {"prodname", "Disk"}}, {{"sys_no", "SYS1"}, {"prodname", "Tape"}}});
     },
     [] { reports::FRPT(); },
     [](const std::string& b) {
       const Pages p = pagesOf(b);
       // pagesOf splits at the form feeds, so index 0 is what comes before the first one, and p[1]
       // is the first printed page.
       ASSERT_EQ(p.size(), 3u);
       // 1 blank + 5 heading + 10 block + 5 + 31 programs + dots + 5 + the first hardware row.
       ASSERT_EQ(p[1].size(), 59u);
       EXPECT_EQ(p[1].back(), hardwareRow("Disk"));
       const std::vector<std::string> tail = {hardwareRow("Tape"), ""};
       // The continuation page repeats the hardware heading but neither the system block nor the
       // software heading, because the break fell inside the hardware.
       EXPECT_EQ(p[2], std::vector<std::string>{""} + fullHeading(2) + kHardwareHead + tail);
     }},

    {"HardwareOfAnUnknownSystemDoesNotHoldBackTheNextSystems",
     [](ReportFixture& f) {
       // The hardware belongs to SYS2, which has no system record, and to SYS3. A report that
       // waited at the SYS2 row would print no hardware for SYS3.
       f.data.add("system", {systemRecord("SYS1"), systemRecord("SYS3")});
       f.data.add("hardwre",
                  {{{"sys_no", "SYS2"}, {"prodname", "Orphan"}}, {{"sys_no", "SYS3"}, {"prodname", "Tape"}}});
     },
     [] { reports::FRPT(); },
     [](const std::string& b) {
       const Pages p = pagesOf(b);
       ASSERT_EQ(p.size(), 3u);
       // SYS1 has no hardware, so its page ends with the heading and the SYS2 row must not appear
       // under it.
       EXPECT_EQ(p[1][p[1].size() - 1], kHardwareHead.back());
       // The row before the last one, since the last is the closing row.
       EXPECT_EQ(p[2][p[2].size() - 2], hardwareRow("Tape"));
     }},

    // The wide lists: reset and setup lines, then the pages.
    {"EmptySoftwareListWithOptionsNeverFilled", [](ReportFixture&) {}, [] { reports::SWRPT("I"); },
     [](const std::string& b) {
       const std::string blanks(50, ' ');
       // Nine rows, which together with the empty row 0 put the first data row at index 10 in the
       // cases below.
       const std::vector<std::string> head = {
           row(72, "Kovasto"), row(45, "Software On All Systems Sorted by System ID and Product Name"),
           row({{0, "Page No.     1"}, {134, kDate}}), row(134, kTime), "", std::string(133, ' '),
           // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): each heading row is one literal split in two
           "System                                    S/W S         Date    Warranty                 R Purchase Disk  "
           "                           ",
           "Number          Product Name              Typ T Versn   Purch    Expdt   Support         F Cost     Size  "
           "Vendor          Comments   ",
           "=============== ========================= === = ====== ======== ======== =============== = ======== ===== "
           "=============== ========== "};
       // Options that were never filled give blank strings, but their lines are still printed at
       // 50 characters: two before the first page and one after the closing row.
       EXPECT_EQ(b, "\r\n" + blanks + "\r\n" + blanks + page(head) + "\r\n" + "\r\n" + blanks);
     }},

    {"Levels80_96_170SelectLevel2",
     [](ReportFixture& f) {
       // The third level is 170 wide and level 2 is chosen. The next case changes the third width
       // to 137 and gets level 3, so the two cases hold that choice from both sides.
       f.setLevels({{"prnreset", "\\027E"},
                    {"prnlev1", "L1"},
                    {"prnw1", 80},
                    {"prnlev2", "\\027(s16.6H"},
                    {"prnw2", 96},
                    {"prnlev3", "L3"},
                    {"prnw3", 170}});
     },
     [] { reports::HWRPT("I"); },
     [](const std::string& b) {
       const Pages p = pagesOf(b);
       // The lines are 47 long, not 50: the four typed characters \027 become one byte, which
       // takes three off a string padded to 50. "L3" in the next case has no such code and stays
       // at 50.
       EXPECT_EQ(p[0], (std::vector<std::string>{"",
                                                 pad("\x1b"
                                                     "E",
                                                     47),
                                                 pad("\x1b(s16.6H", 47)}));
       // The reset string is sent once more at the end, so the last row of the last page is the
       // same as the first line of the job.
       EXPECT_EQ(p[1].back(), pad("\x1b"
                                  "E",
                                  47));
     }},
    {"Levels80_96_137SelectLevel3",
     [](ReportFixture& f) {
       f.setLevels(
           {{"prnlev1", "L1"}, {"prnw1", 80}, {"prnlev2", "L2"}, {"prnw2", 96}, {"prnlev3", "L3"}, {"prnw3", 137}});
     },
     [] { reports::HWRPT("I"); }, [](const std::string& b) { EXPECT_EQ(pagesOf(b)[0][2], pad("L3", 50)); }},
    {"Levels132_158_217SelectLevel2",
     [](ReportFixture& f) {
       f.setLevels(
           {{"prnlev1", "L1"}, {"prnw1", 132}, {"prnlev2", "L2"}, {"prnw2", 158}, {"prnlev3", "L3"}, {"prnw3", 217}});
     },
     [] { reports::SWRPT("P"); }, [](const std::string& b) { EXPECT_EQ(pagesOf(b)[0][2], pad("L2", 50)); }},

    {"SoftwareListHolds47RowsOnItsFirstPage",
     [](ReportFixture& f) { f.data.add("softwre", numbered("SYS1", 48, "Prog")); }, [] { reports::SWRPT("I"); },
     [](const std::string& b) {
       const Pages p = pagesOf(b);
       ASSERT_EQ(p.size(), 3u);
       // The empty row 0, nine heading rows and 47 records make 57 rows. The 48th record starts a
       // second page.
       EXPECT_EQ(p[1].size(), 1u + 9u + 47u);
       EXPECT_EQ(p[2].size(), 1u + 9u + 1u + 2u);  // the last row, the closing row, the reset line
       // Index 3 is the third heading row, after the empty row 0, the name and the title.
       EXPECT_EQ(p[2][3], row({{0, "Page No.     2"}, {134, kDate}}));
     }},

    {"SoftwareRowHasEveryColumnAndTheCommentOnOneLine",
     [](ReportFixture& f) {
       // Fills every column except the warranty date, which shows how an empty date prints: its
       // two slashes with blanks around them.
       f.data.add("softwre", {software("SYS1", "Editor",
                                       {{"reg_no", "R-1"},
                                        {"ptype", "WP"},
                                        {"swtype", "C"},
                                        {"pversion", "5.1"},
                                        {"dtpurch", *values::Date::fromYmd(2024, 3, 9)},
                                        {"support", "Phone"},
                                        {"regflag", "Y"},
                                        {"scost", 1234.5},
                                        {"dsksize", "20M"},
                                        {"vendor", "ACME"},
                                        {"comments", "Site licence\r\nrenewed yearly"}})});
     },
     [] { reports::SWRPT("I"); },
     [](const std::string& b) {
       const Pages p = pagesOf(b);
       ASSERT_EQ(p[1].size(), 1u + 9u + 1u + 2u);  // the row, the closing row, the reset line
       // Index 10 is the first row after the headings. The date 2024-03-09 prints as 03/09/24, the
       // cost 1234.5 takes eight columns as " 1234.50", and the line end inside the comment
       // becomes one blank.
       EXPECT_EQ(p[1][10], row({{0, pad("SYS1", 15)},
                                {16, pad("Editor", 25)},
                                {42, "WP "},
                                {46, "C"},
                                {48, "5.1   "},
                                {55, "03/09/24"},
                                {64, "  /  /  "},
                                {73, pad("Phone", 15)},
                                {89, "Y"},
                                {91, " 1234.50"},
                                {100, "20M  "},
                                {106, pad("ACME", 15)},
                                {122, "Site licence renewed yearly"}}));
     }},

    // Memos of several lines, hard and soft line ends, longer than the 28 columns left to them:
    // one row each, cut at column 150, and the first page still holds 47 of them.
    {"MemoLinesNeitherBreakRowsNorThePageCount",
     [](ReportFixture& f) {
       std::vector<FieldValues> rows = numbered("SYS1", 48, "Prog");
       // The first memo mixes CR LF, LF and CR. The second has soft line ends, 8D followed by LF,
       // one after a blank and one not, and an empty line. The third is too long for its column.
       const std::vector<std::string> memos = {"one\r\ntwo\nthree\rfour", "wrapped \x8D\nhere\x8D\nand\r\n\r\nend",
                                               "a very long first line of the memo\r\nsecond line"};
       // The memos take turns over the 48 records, so all three kinds occur many times on the full
       // first page.
       for (std::size_t i = 0; i < rows.size(); ++i) rows[i].push_back({"comments", memos[i % memos.size()]});
       f.data.add("softwre", rows);
     },
     [] { reports::SWRPT("I"); },
     [](const std::string& b) {
       const Pages p = pagesOf(b);
       ASSERT_EQ(p.size(), 3u);
       EXPECT_EQ(p[1].size(), 1u + 9u + 47u);
       // Each hard line end becomes one blank, so the empty line leaves two before "end". A soft
       // end after a blank adds no second one, while "here" and "and" still get one between them.
       // The third text is cut after 28 characters.
       const std::vector<std::string> shown = {"one two three four", "wrapped here and  end",
                                               "a very long first line of th"};
       for (std::size_t i = 0; i < 47; ++i) {
         const std::string& r = p[1][10 + i];
         // The exact length, 122 plus the memo, also shows that nothing is padded after it and no
         // line end is left inside the row. ASSERT stops before substr would start past the end of
         // a short row.
         ASSERT_EQ(r.size(), 122 + shown[i % 3].size()) << r;
         EXPECT_EQ(r.substr(122), shown[i % 3]);
       }
       // The last record has index 47, and 47 % 3 = 2, so page 2 shows the long memo cut in the
       // same way.
       EXPECT_EQ(p[2][10].substr(122), shown[47 % 3]);
     }},

    {"ListOrderKeepsUpperAndLowerCaseApart",
     [](ReportFixture& f) {
       // Entered out of order on purpose. Capital letters come before small ones in the character
       // codes, so "Banana" must print before "apple"; an order that ignores case would turn the
       // two around.
       f.data.add("hardwre", {{{"sys_no", "B"}, {"prodname", "apple"}},
                              {{"sys_no", "A"}, {"prodname", "Banana"}},
                              {{"sys_no", "A"}, {"prodname", "apple"}}});
     },
     [] { reports::HWRPT("P"); },
     [](const std::string& b) {
       const Pages p = pagesOf(b);
       // The hardware list has eight heading rows, one fewer than the software list, so its first
       // record is at index 9.
       ASSERT_EQ(p[1].size(), 1u + 8u + 3u + 2u);
       // The first 57 characters are the system number and an empty column of 16 each, then the
       // product name in 25.
       EXPECT_EQ(p[1][9].substr(0, 57), pad("A", 16) + pad("", 16) + pad("Banana", 25));
       EXPECT_EQ(p[1][10].substr(0, 57), pad("A", 16) + pad("", 16) + pad("apple", 25));
       EXPECT_EQ(p[1][11].substr(0, 57), pad("B", 16) + pad("", 16) + pad("apple", 25));
     }},

    {"EighteenVendorsFillOnePage", [](ReportFixture& f) { f.data.add("vendor", vendors(18)); },
     [] { reports::VENDIR(); },
     [](const std::string& b) {
       std::vector<std::string> rows = vendorHeading(1);
       for (int k = 1; k <= 9; ++k) rows = rows + pairRows(vendorEntry(k), vendorEntry(k + 9));
       // page() adds its own form feed to the one written here, so the directory sends two ejects
       // to a device before its first heading.
       EXPECT_EQ(b, "\f" + page(rows) + "\r\n");
     }},

    {"NineteenVendorsPutTheLastAloneOnAPage", [](ReportFixture& f) { f.data.add("vendor", vendors(19)); },
     [] { reports::VENDIR(); },
     [](const std::string& b) {
       const Pages p = pagesOf(b);
       // Two form feeds come before the first heading, so indexes 0 and 1 are empty and the
       // printed pages are p[2] and p[3].
       ASSERT_EQ(p.size(), 4u);
       std::vector<std::string> rows = std::vector<std::string>{""} + vendorHeading(2) + pairRows(vendorEntry(19), {});
       // The remaining eight pairs have no vendor on either side but are still printed, each with
       // its rule, so the last page is as long as a full one.
       for (int k = 2; k <= 9; ++k) rows = rows + pairRows({}, {});
       rows.push_back("");
       EXPECT_EQ(p[3], rows);
       // The city line of 40 characters is overprinted by the column rule.
       EXPECT_EQ(p[2][9],
                 "Llanfairpwllgwyngyllgoger, WA 1234567890\r" + std::string(38, ' ') + "| Town, WA 1234567890");
     }},
};

// The names must be unique and made of letters, digits and underscores only, since GoogleTest
// builds the test names from them. kCases stands above in the same file, so it is filled before
// ValuesIn reads it.
INSTANTIATE_TEST_SUITE_P(Reports, Golden, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kv::test
