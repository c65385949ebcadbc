// How a report run starts and ends: the temporary files it leaves (none), what a table that
// cannot be opened or put in order does (a message naming it, nothing printed), the screen left
// as it was, and two stations printing in one data folder at the same time.
#include <filesystem>
#include <functional>

#include "platform/keys.h"
#include "report_fixture.h"
#include "reports/full_report.h"
#include "reports/list_reports.h"
#include "reports/vendor_directory.h"
#include "screen/draw.h"
#include "store/data_path.h"
#include "store/file_creation.h"
#include "store/store_runtime.h"
#include "support/headless_runtime.h"
#include "table/field.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

std::string pad(const std::string& s, std::size_t width) { return screen::padRight(s, width); }

// The index files in the data folder whose names begin with stem, in any letter case.
std::vector<std::string> indexFilesNamed(const std::string& stem) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(fs::current_path()))
    if (table::upperAscii(e.path().filename().string()).rfind(table::upperAscii(stem), 0) == 0 &&
        e.path().extension() == ".kvx")
      out.push_back(e.path().filename().string());
  return out;
}

void someInventory(DataFixture& d) {
  d.add("system", {systemRecord("SYS1"), systemRecord("SYS2")});
  d.add("softwre", {{{"sys_no", "SYS2"}, {"prodname", "Editor"}}, {{"sys_no", "SYS1"}, {"prodname", "Compiler"}}});
  d.add("hardwre", {{{"sys_no", "SYS1"}, {"prodname", "Disk"}}});
  d.add("vendor", {{{"vendor", "ACME"}, {"vendname", "Acme Ltd"}}});
}

using Fixture = ReportFixture;

TEST_F(Fixture, EveryReportPrintsOneJobLeavesTheScreenAndRemovesItsIndexes) {
  someInventory(data);
  const platform::ScreenBuffer before = data.sh.screen.console.screen();
  int n = 0;
  for (int (*wrapper)() : {reports::FULLRPT, reports::SWPROD, reports::S02, reports::S03, reports::H01, reports::H02,
                           reports::H03, reports::M01}) {
    EXPECT_EQ(wrapper(), 1);
    ++n;
    ASSERT_EQ(jobs(), static_cast<std::size_t>(n));
    EXPECT_TRUE(data.sh.printer.jobs.back().finished);
    EXPECT_EQ(data.sh.printer.jobs.back().where.name, "local");
    EXPECT_TRUE(indexFilesNamed("stat0").empty()) << "report " << n;
    EXPECT_TRUE(store::engine().aliases().empty()) << "report " << n;
    // Only the message line changed: it says where the output went.
    for (int r = 0; r < 25; ++r) {
      if (r == 23) continue;
      EXPECT_EQ(data.row(r), before.rowText(r)) << "report " << n << " row " << r;
    }
    EXPECT_EQ(data.text(23, 2, 32), "Output went to queue local, job ");
  }
  EXPECT_EQ(data.sh.keys.keysLeft(), 0u);
}

// Each case: what is in the way, the report, and the table the message must name.
struct Blocked {
  const char* in;  // a folder in place of this file
  void (*report)();
  const char* table;
};

TEST_F(Fixture, ATableThatCannotBeOrderedIsNamedAndNothingPrints) {
  someInventory(data);
  for (const Blocked& c :
       {Blocked{"stat0b.kvx", reports::FRPT, "hardwre"}, Blocked{"stat0c.kvx", reports::FRPT, "system"},
        Blocked{"stat0a.kvx", [] { reports::SWRPT("P"); }, "softwre"},
        Blocked{"stat0a.kvx", reports::VENDIR, "vendor"}}) {
    fs::create_directory(c.in);
    data.keys().press(key::Enter);
    c.report();
    EXPECT_TRUE(data.saw(std::string("The table ") + c.table + " cannot be put in order")) << c.in;
    EXPECT_EQ(jobs(), 0u) << c.table;
    EXPECT_TRUE(store::engine().aliases().empty());
    fs::remove(c.in);
    EXPECT_TRUE(indexFilesNamed("stat0").empty()) << c.table;
  }
}

TEST_F(Fixture, AMissingTableIsNamedAndNothingPrints) {
  fs::remove("vendor.dbf");
  data.keys().press(key::Enter);
  reports::VENDIR();
  EXPECT_TRUE(data.saw("vendor"));
  EXPECT_EQ(jobs(), 0u);
}

TEST_F(Fixture, AnIndexLeftBehindByARunCutOffIsBuiltAfresh) {
  // On a printer device, whose job begins with a page eject: the rows below count from it.
  data.sh.printer.destinations[0] = {platform::Destination::Kind::Device, "printers/lp0", false};
  data.add("softwre", {{{"sys_no", "SYS1"}, {"prodname", "Editor"}}});
  {
    OtherStation crashed(data);
    table::WorkArea* a = crashed.open("softwre", false);
    ASSERT_TRUE(a);
    ASSERT_TRUE(a->setIndexes({{"stat0a", "SYS_NO+PRODNAME"}}));
  }
  data.add("softwre", {{{"sys_no", "SYS0"}, {"prodname", "Compiler"}}});
  reports::SWRPT("I");
  const Pages p = pagesOf(printed());
  ASSERT_EQ(p.size(), 2u);
  ASSERT_EQ(p[1].size(), 1u + 9u + 2u + 2u);
  EXPECT_EQ(p[1][10].substr(0, 24), pad("SYS0", 16) + "Compiler");
}

// A print service that lets another station run a whole report while the first job of this
// station is being written: the two reports print at the same moment in one data folder.
class InterleavingPrinter final : public platform::PrintService {
 public:
  InterleavingPrinter(RecordingPrintService& inner, std::function<void()> meanwhile)
      : inner_(inner), meanwhile_(std::move(meanwhile)) {}
  platform::Destination destination(int n) override { return inner_.destination(n); }
  std::string problem(const platform::Destination& d) override { return inner_.problem(d); }
  std::unique_ptr<platform::PrintJob> open(const platform::Destination& d, const platform::JobOptions& o,
                                           platform::IoResult* e) override {
    struct Job final : platform::PrintJob {
      Job(std::unique_ptr<platform::PrintJob> j, InterleavingPrinter& p) : inner(std::move(j)), printer(p) {}
      platform::IoResult write(std::string_view bytes) override {
        // The first piece of the job reaches the printer while the report is still printing.
        if (++printer.writes == 1 && printer.meanwhile_) std::exchange(printer.meanwhile_, nullptr)();
        return inner->write(bytes);
      }
      platform::IoResult finish(std::string* where) override { return inner->finish(where); }
      std::unique_ptr<platform::PrintJob> inner;
      InterleavingPrinter& printer;
    };
    return std::make_unique<Job>(inner_.open(d, o, e), *this);
  }
  int writes = 0;

 private:
  RecordingPrintService& inner_;
  std::function<void()> meanwhile_;
};

// Another station on the same folder, with its own screen, printer, tables and station name.
struct SecondStation {
  std::string print(void (*report)()) {
    const std::string folder = store::ZDOSPATH();
    HeadlessRuntime station;  // installs its screen while it lives
    station.screen.settings.set(screen::slot::Network, true);
    store::StoreRuntime tables(*station.os.files, &station.clock);
    store::StoreScope tablesScope(tables);
    store::ZDOSPATH(folder);
    tables.station = "STATB";
    report();
    return station.printer.lastPrinted();
  }
};

TEST_F(Fixture, TwoStationsPrintingAtOnceEachGetTheirWholeReport) {
  data.networkMode();
  data.add("system", {systemRecord("SYS1")});
  std::vector<FieldValues> programs;
  // Long enough for the job to reach the printer in several pieces.
  for (int i = 0; i < 600; ++i)
    programs.push_back({{"sys_no", "SYS" + std::to_string(i % 7)}, {"prodname", "Prog" + std::to_string(1000 - i)}});
  data.add("softwre", programs);

  SecondStation other;
  // Each report printed alone, for comparison.
  reports::SWRPT("I");
  const std::string aloneA = printed();
  const std::string aloneB = other.print([] { reports::SWRPT("P"); });
  ASSERT_NE(aloneA, aloneB);

  std::string printedB;
  InterleavingPrinter printer(data.sh.printer, [&] { printedB = other.print([] { reports::SWRPT("P"); }); });
  data.sh.os.printer = &printer;
  reports::SWRPT("I");
  data.sh.os.printer = &data.sh.printer;
  ASSERT_FALSE(printedB.empty()) << "the other station did not print meanwhile";
  ASSERT_GT(printed().size(), std::size_t(1) << 16) << "the job came in one piece, not meanwhile";
  EXPECT_EQ(printed(), aloneA);
  EXPECT_EQ(printedB, aloneB);
  EXPECT_TRUE(indexFilesNamed("stat").empty());
}

}  // namespace
}  // namespace kv::test
