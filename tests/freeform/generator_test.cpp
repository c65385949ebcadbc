// The generator's screens played with keys: adding a report, the list of fields, the limits
// form, deleting a report with its columns, the question a key asks during a run, and report
// identities that stay apart within one second, also between two stations.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "freeform/generator.h"
#include "freeform/report_run.h"
#include "freeform_fixture.h"
#include "platform/keys.h"
#include "store/file_access.h"
#include "table/dbf_file.h"
#include "table/work_area.h"

namespace kv::test {
namespace {

using values::Value;
using Keys = std::function<void(platform::HeadlessTerminal&)>;

// Every field the dictionary offers for the software records, in its order.
const std::vector<std::string> kSoftwareFields = {"sys_no",  "reg_no",   "prodname", "desc",   "ptype",
                                                  "swtype",  "pversion", "dtpurch",  "wexpdt", "support",
                                                  "regflag", "scost",    "dsksize",  "vendor"};

// Works on its own copy and keeps the order of what remains: kSoftwareFields has 14 names, and
// without prodname the other 13 stay in dictionary order, which the list tests rely on.
std::vector<std::string> without(std::vector<std::string> fields, const std::vector<std::string>& gone) {
  std::erase_if(fields, [&](const std::string& f) { return std::find(gone.begin(), gone.end(), f) != gone.end(); });
  return fields;
}

struct GeneratorFixture : FreeformFixture {
  GeneratorFixture() {
    configuration("TST", 0, {80, 132, 160}, {60, 60, 60}, "out.txt");
    session.file = software();
  }

  // The list of reports of the chosen table played with the keys until they run out.
  void reports(const Keys& keys) {
    // The whole script is queued before the screens start. Many scripts stop inside a screen, so
    // whether the screens ended by themselves is not checked here; a test sees the outcome in the
    // tables and in saw().
    keys(sh.keys);
    (void)runScreen([&] { freeform::ZFREE1(session, freeform::programKey() + session.file.table); });
    // A script that runs out in the middle of a screen can leave tables open, so they are closed
    // before the test reads the records back.
    store::closeAllTables();
  }

  // The order title, identity, pcno matters: tests compare whole rows such as
  // "Old|2026010112:00:00|TST" and cut new identities out by position.
  std::vector<std::string> headers() { return rows("apireps", {"title", "identity", "pcno"}); }
  // The columns not marked deleted, in record order, as the fields named joined by '|'.
  std::vector<std::string> columns(const std::vector<std::string>& fields = {"identity", "field_name"}) {
    return rows("repspec", fields);
  }
  // The field names of a report's columns.
  std::vector<std::string> fieldsOf(const std::string& identity) {
    std::vector<std::string> out;
    // The bar is part of the prefix, so the identity has to match in full. With a 16-character
    // identity the field name starts at position 17. This needs the default field list of
    // columns(), identity first.
    for (const std::string& r : columns())
      if (r.rfind(identity + "|", 0) == 0) out.push_back(r.substr(identity.size() + 1));
    return out;
  }
  // Records in the table, those marked deleted included.
  std::uint32_t physicalCount(const std::string& table) {
    OtherStation reader(*this);
    std::uint32_t n = 0;
    // A table that cannot be opened counts as 0, which differs from both counts the deletion test
    // expects, 4 and 2.
    if (table::WorkArea* a = reader.open(table)) {
      EXPECT_TRUE(a->recordCount(&n));
    }
    return n;
  }

  // Open to the tests so that a case can choose another table before it calls reports(), as the
  // logical column test does with prnlist.
  freeform::GeneratorSession session;
};

// Eight digits of date and then the time, 16 characters with colons at positions 10 and 13. The
// two differ in their last character alone, so a comparison that stopped short would mix up the
// two reports' columns.
const std::string kFirst = "2026010112:00:00", kSecond = "2026010112:00:05";

TEST(GeneratorScreens, AReportIsAddedOnlyWithATitleAndAConfigurationOnFile) {
  struct Case {
    const char* what;
    Keys keys;
    std::vector<std::string> added;  // headers after the one on file
    bool askedToAdd;                 // "Configuration not on file" came
  } cases[] = {
      {"an empty title adds nothing", [](auto& k) { k.press(key::Ins).press(key::Enter); }, {}, false},
      {"Esc on the title adds nothing", [](auto& k) { k.press(key::Ins).type("New").press(key::Esc); }, {}, false},
      {"Esc on the configuration adds nothing",
       [](auto& k) { k.press(key::Ins).type("New").press(key::Enter).press(key::Esc); },
       {},
       false},
      // Not added on the spot: the question comes back until a configuration on file is given.
      {"a configuration not on file is asked again",
       [](auto& k) { k.press(key::Ins).type("New").press(key::Enter).type("NOP").press('N').type("TST"); },
       {"New|2026122110:00:00|TST"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GeneratorFixture f;
    f.storedReport("Old", kFirst, {"sys_no"});
    f.reports(c.keys);
    std::vector<std::string> expected = {"Old|" + kFirst + "|TST"};
    expected.insert(expected.end(), c.added.begin(), c.added.end());
    EXPECT_EQ(f.headers(), expected);
    EXPECT_EQ(f.saw("Configuration not on file. Add it? (Y/N)"), c.askedToAdd);
  }
}

// A report whose configuration was deleted: Enter on it offers to give it another one (what its
// refused run tells the user to do); Yes looks one up as for a new report, No keeps the report
// as it is. Its columns come next either way.
TEST(GeneratorScreens, EnterOnAReportWithoutItsConfigurationOffersAnother) {
  const std::string question = "Printer configuration GON is not on file. Choose another one?";
  struct Case {
    const char* what;
    Keys keys;
    std::string pcno;
  } cases[] = {
      {"Yes, then a configuration on file", [](auto& k) { k.press(key::Enter).press('Y').type("TST"); }, "TST"},
      {"No", [](auto& k) { k.press(key::Enter).press('N'); }, "GON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GeneratorFixture f;
    f.storedReport("Old", kFirst, {"sys_no"}, "softwre", "|", "GON");
    f.reports(c.keys);
    EXPECT_TRUE(f.saw(question));
    EXPECT_TRUE(f.saw("Field Definitions for Report"));
    EXPECT_EQ(f.headers(), (std::vector<std::string>{"Old|" + kFirst + "|" + c.pcno}));
  }
  // A report whose configuration is on file goes to its columns without the question.
  GeneratorFixture f;
  f.storedReport("Kept", kFirst, {"sys_no"});
  f.reports([](auto& k) { k.press(key::Enter); });
  EXPECT_FALSE(f.saw("is not on file. Choose another one?"));
  EXPECT_TRUE(f.saw("Field Definitions for Report"));
}

TEST(GeneratorScreens, TheListOfFieldsOffersOnlyTheFieldsTheReportDoesNotShow) {
  const std::vector<std::string> allButName = without(kSoftwareFields, {"prodname"});
  std::vector<std::string> nameLast = allButName;
  nameLast.push_back("prodname");
  struct Case {
    const char* what;
    std::vector<std::string> stored;  // the report's columns on file
    Keys keys;                        // in the list of columns
    std::vector<std::string> fields;  // the columns afterwards, in the order they were added
    bool listShown;
  } cases[] = {
      // The empty report offers the list at once; the second pick cannot be the first again.
      {"a field shown is not offered",
       {},
       [](auto& k) { k.press(key::Enter).press(key::Ins).press(key::Enter); },
       {"sys_no", "reg_no"},
       true},
      {"a column deleted is offered again",
       {},
       [](auto& k) {
         k.press(key::Enter).press(key::Ins).press(key::Enter);  // sys_no, reg_no
         k.press(key::Home).press(key::Del).press(key::Enter);   // sys_no deleted
         k.press(key::Ins).press(key::Enter);                    // the first offered
       },
       {"reg_no", "sys_no"},
       true},
      {"the one field left is added at once", allButName, [](auto& k) { k.press(key::Ins); }, nameLast, false},
      {"and offered again at once when its column is deleted", allButName,
       [](auto& k) { k.press(key::Ins).press(key::End).press(key::Del).press(key::Enter).press(key::Ins); }, nameLast,
       false},
      {"none left adds nothing", kSoftwareFields, [](auto& k) { k.press(key::Ins); }, kSoftwareFields, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GeneratorFixture f;
    f.storedReport("Report", kFirst, c.stored);
    f.reports([&](auto& k) {
      k.press(key::Enter);  // opens the report
      c.keys(k);
    });
    EXPECT_EQ(f.fieldsOf(kFirst), c.fields);
    EXPECT_EQ(f.saw("List of Fields"), c.listShown);
  }
}

TEST(GeneratorScreens, TheLimitsFormRefusesWrongLimitsAndStoresByItsRules) {
  struct Case {
    const char* what;
    const char* field;
    const char* stored;  // "lower|upper" on file
    Keys keys;           // in the form
    const char* result;  // "lower|upper|total" on file afterwards
    const char* message;
  } cases[] = {
      {"blanks inside a number go", "scost", "|",
       [](auto& k) { k.type("1 000").press(key::Enter).press(key::Enter).type("Y"); }, "1000||Y", nullptr},
      {"a letter in a number is refused and the entry edited again", "scost", "|",
       [](auto& k) { k.type("1a").press(key::Enter).type("5").press(key::Enter).press(key::Enter).type("N"); }, "5||N",
       "Your entry must be a number"},
      // The box goes at the next key, and the form starts again at the lower limit.
      {"an upper limit below the lower one is refused", "scost", "|",
       [](auto& k) {
         k.type("500").press(key::Enter).type("20").press(key::Enter).type("N");
         k.type("10").press(key::Enter).press(key::Enter).press(key::Enter);
       },
       "10|20|N", "UPPER limit is LESS THAN LOWER limit"},
      {"numbers are compared by value", "scost", "|",
       [](auto& k) { k.type("9").press(key::Enter).type("10").press(key::Enter).type("N"); }, "9|10|N", nullptr},
      {"a form left without typing clears the limits", "prodname", "A|M",
       [](auto& k) { k.press(key::Enter).press(key::Enter); }, "||", nullptr},
      {"Esc keeps the column as it was", "prodname", "A|M", [](auto& k) { k.type("X").press(key::Esc); }, "A|M|",
       nullptr},
      {"a date is stored in the date format", "dtpurch", "|",
       [](auto& k) { k.type("013125").press(key::Enter).press(key::Enter); }, "01/31/25||", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GeneratorFixture f;
    f.storedReport("Report", kFirst, {c.field}, "softwre", c.stored);
    f.reports([&](auto& k) {
      k.press(key::Enter).press(key::Enter);  // the report, the column's form
      c.keys(k);
    });
    EXPECT_EQ(f.columns({"lowerlimit", "upperlimit", "total"}), std::vector<std::string>{c.result});
    for (const char* m : {"Your entry must be a number", "UPPER limit is LESS THAN LOWER limit"})
      EXPECT_EQ(f.saw(m), c.message && std::string(c.message) == m) << m;
  }
}

TEST(GeneratorScreens, ALogicalColumnLeftWithBothLimitsFalseSelectsOnlyTheFalseRecords) {
  struct Case {
    const char* what;
    Keys keys;  // in the form of the browse flag
    const char* stored;
    bool plainShown, browsingShown;
  } cases[] = {
      {"both false", [](auto& k) { k.press(key::Enter).press(key::Enter); }, ".F.||", true, false},
      {"both true", [](auto& k) { k.type("T").type("T"); }, ".T.||", false, true},
      {"limits that differ select nothing", [](auto& k) { k.type("T").press(key::Enter).press(key::Enter); }, "||",
       true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GeneratorFixture f;
    // Together with TST from the fixture this gives prnlist one record with the flag false and one
    // with it true, so the printed report shows which of them the stored limits select.
    f.configuration("VEW", 9, {80, 132, 160}, {60, 60, 60}, "", true);
    f.session.file = {"prnlist", "", "Set Printer", "prnlist0", {}};
    // The stored lower limit of .T. must not survive the form: two Enters leave both entries
    // false, and .F. replaces it.
    f.storedReport("Printers", kFirst, {"pcno", "browse"}, "prnlist", ".T.|");
    f.reports([&](auto& k) {
      k.press(key::Enter).press(key::Down).press(key::Enter);  // the report, the flag's form
      c.keys(k);
    });
    // Row 1 is the flag, the second column stored; pcno comes before it and has its own limits. In
    // the first case the row reads "browse|.F.||".
    EXPECT_EQ(f.columns({"field_name", "lowerlimit", "upperlimit", "total"})[1], std::string("browse|") + c.stored);

    freeform::ReportDefinition report;
    report.table = "prnlist";
    report.title = "Printers";
    report.identity = kFirst;
    report.pcno = "TST";
    {
      // The columns are read back from the table, so the run below uses the limits exactly as the
      // form stored them. The block ends the other station's use of repspec before the report
      // runs.
      OtherStation reader(f);
      table::WorkArea* a = reader.open("repspec", true, {"repspec"});
      ASSERT_TRUE(a);
      report.columns = freeform::readColumns(*a, kFirst);
    }
    freeform::RunOptions quiet;
    quiet.interactive = false;
    ASSERT_TRUE(freeform::runReport(report, f.session.file, quiet).printed);
    const std::string printed = f.sh.readFile("out.txt");
    // The blanks around the code make it match a printed column value and not a part of some
    // longer word.
    EXPECT_EQ(printed.find(" TST ") != std::string::npos, c.plainShown) << printed;
    EXPECT_EQ(printed.find(" VEW ") != std::string::npos, c.browsingShown) << printed;
  }
}

TEST(GeneratorScreens, DeletingAReportHidesItsColumnsAtOnceAndTheGeneratorsEndRemovesThem) {
  struct Case {
    const char* what;
    bool leave;  // the generator is left after the deletion
    std::uint32_t columnRecords;
  } cases[] = {{"while the generator runs", false, 4}, {"when it ends", true, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GeneratorFixture f;
    f.storedReport("Old", kFirst, {"sys_no", "prodname"});
    f.storedReport("Other", kSecond, {"sys_no", "scost"});
    // The keys go through ZFREE and its list of tables here, not straight to one table's reports,
    // because the clean-up under test belongs to the end of the whole generator.
    f.keys().press(key::Down).press(key::Down).press(key::Down).press(key::Enter);  // Software Records
    f.keys().press(key::Del).press(key::Enter);                                     // Old, and Yes
    if (c.leave) f.keys().press(key::Esc).press(key::Esc);
    // The result tells whether ZFREE returned by itself. Without the two Escs the keys run out
    // inside it, so it never reaches its end.
    EXPECT_EQ(f.runScreen([] { freeform::ZFREE(); }), c.leave);
    store::closeAllTables();
    EXPECT_EQ(f.headers(), std::vector<std::string>{"Other|" + kSecond + "|TST"});
    // Both reports have a sys_no column, so this also shows that deletion goes by identity and not
    // by field name.
    EXPECT_EQ(f.columns(), (std::vector<std::string>{kSecond + "|sys_no", kSecond + "|scost"}));
    // Two columns for each of two reports make 4 records. After the deletion two of them are
    // merely marked, so the count stays 4 until the generator ends and removes them, leaving 2.
    EXPECT_EQ(f.physicalCount("repspec"), c.columnRecords);
  }
}

TEST(GeneratorScreens, AKeyDuringARunAsksWhetherToAbort) {
  struct Case {
    const char* what;
    Keys answer;
    long records;
    bool aborted;
  } cases[] = {
      {"No, offered first, goes on", [](auto& k) { k.press(key::Enter); }, 20, false},
      {"Yes ends the report", [](auto& k) { k.press(key::Up).press(key::Enter); }, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GeneratorFixture f;
    std::vector<FieldValues> rows;
    for (int i = 0; i < 20; ++i) rows.push_back({{"sys_no", Value("S" + std::to_string(i))}});
    f.add("softwre", rows);
    freeform::ReportDefinition report;
    report.table = "softwre";
    report.title = "Systems";
    report.pcno = "TST";
    report.columns = {f.column("softwre", "sys_no")};
    // The x is already waiting when the run begins and brings up the question. The answer must
    // come later, or it would be waiting along with the x before there is a question to answer.
    f.keys().type("x").after(100);  // the answer comes when the question is shown
    c.answer(f.keys());
    freeform::RunResult r;
    ASSERT_TRUE(f.runScreen([&] { r = freeform::runReport(report, f.software(), freeform::RunOptions{}); }));
    EXPECT_TRUE(f.saw("Abort Report?"));
    // The waiting key is noticed before the first record is counted, so Yes gives 0 records, while
    // No lets all 20 through.
    EXPECT_EQ(r.records, c.records);
    EXPECT_EQ(f.sh.readFile("out.txt").find("***Report Aborted***") != std::string::npos, c.aborted);
  }
}

// On the screen the line that says so follows the report's last line, not the rows the
// question stood on.
TEST(GeneratorScreens, AReportAbortedOnTheScreenSaysSoBelowItsLastLine) {
  GeneratorFixture f;
  f.configuration("SCR", 9, {80, 132, 160}, {60, 60, 60});
  std::vector<FieldValues> rows;
  for (int i = 0; i < 20; ++i) rows.push_back({{"sys_no", Value("S" + std::to_string(i))}});
  f.add("softwre", rows);
  freeform::ReportDefinition report;
  report.table = "softwre";
  report.title = "Systems";
  report.pcno = "SCR";
  report.columns = {f.column("softwre", "sys_no")};
  f.keys().type("x").after(100).press(key::Up).press(key::Enter);
  // The screen as it is presented with the line on it.
  int aborted = -1, heading = -1;
  f.sh.terminal.onPresent = [&](const platform::ScreenBuffer& b) {
    if (aborted >= 0) return;
    for (int r = 0; r < 25; ++r) {
      if (b.rowText(r).find("***Report Aborted***") != std::string::npos) aborted = r;
      if (b.rowText(r).find("=====") != std::string::npos) heading = r;
    }
  };
  (void)f.runScreen([&] { (void)freeform::runReport(report, f.software(), freeform::RunOptions{}); });
  f.sh.terminal.onPresent = nullptr;
  EXPECT_TRUE(f.saw("Abort Report?"));
  ASSERT_GE(aborted, 0);
  ASSERT_GE(heading, 0) << "the column heading's underline";
  EXPECT_EQ(aborted, heading + 1);
}

TEST(GeneratorScreens, TwoReportsAddedInOneSecondKeepTheirOwnColumns) {
  GeneratorFixture f;
  const std::int64_t start = f.sh.clock.nowMs();
  f.reports([](auto& k) {
    // The list is empty: the first report is asked for at once.
    k.type("First").press(key::Enter).type("TST");
    k.press(key::Enter).press(key::Enter);                 // its list of fields at once: System Number
    k.press(key::Esc).press(key::Down).press(key::Enter);  // not printed now
    k.press(key::Ins).type("Second").press(key::Enter).type("TST");
    k.press(key::End).press(key::Enter).press(key::Down).press(key::Enter);  // Registration Number
    k.press(key::Esc).press(key::Down).press(key::Enter);
  });
  ASSERT_LT(f.sh.clock.nowMs() - start, 1000) << "within one second";
  const std::vector<std::string> headers = f.headers();
  ASSERT_EQ(headers.size(), 2u);
  const std::string first = headers[0].substr(6, 16), second = headers[1].substr(7, 16);
  EXPECT_EQ(headers[0], "First|" + first + "|TST");
  EXPECT_EQ(headers[1], "Second|" + second + "|TST");
  EXPECT_NE(first, second);
  EXPECT_EQ(f.fieldsOf(first), std::vector<std::string>{"sys_no"});
  EXPECT_EQ(f.fieldsOf(second), std::vector<std::string>{"reg_no"});
}

// Runs an action once, just before this station takes the append lock of one table's file:
// the moment another station's append can still slip in before ours.
class BeforeAppendLock final : public platform::FileSystem {
 public:
  // The file is matched as the end of a path, so a bare name is enough. The base is kept by
  // reference and must outlive this object.
  BeforeAppendLock(platform::FileSystem& base, std::string file) : base_(base), file_(std::move(file)) {}
  std::function<void()> action;

  platform::IoResult open(const std::string& path, platform::OpenMode mode,
                          std::unique_ptr<platform::File>* out) override {
    platform::IoResult r = base_.open(path, mode, out);
    if (r && path.size() >= file_.size() && path.compare(path.size() - file_.size(), file_.size(), file_) == 0)
      *out = std::make_unique<Watched>(std::move(*out), *this);
    return r;
  }
  bool exists(const std::string& path) override { return base_.exists(path); }
  platform::FileKind kind(const std::string& path) override { return base_.kind(path); }
  platform::IoResult remove(const std::string& path) override { return base_.remove(path); }
  platform::IoResult rename(const std::string& from, const std::string& to) override { return base_.rename(from, to); }

 private:
  class Watched final : public platform::File {
   public:
    Watched(std::unique_ptr<platform::File> inner, BeforeAppendLock& owner) : inner_(std::move(inner)), owner_(owner) {}
    const std::string& path() const override { return inner_->path(); }
    platform::IoResult read(std::uint64_t o, std::size_t n, char* b, std::size_t* got) override {
      return inner_->read(o, n, b, got);
    }
    platform::IoResult write(std::uint64_t o, std::string_view d) override { return inner_->write(o, d); }
    platform::IoResult size(std::uint64_t* out) override { return inner_->size(out); }
    platform::IoResult truncate(std::uint64_t n) override { return inner_->truncate(n); }
    platform::IoResult sync() override { return inner_->sync(); }
    platform::LockResult lock(std::uint64_t o, std::uint64_t n, bool exclusive) override {
      if (o == table::DbfFile::kAppendLockByte && owner_.action) std::exchange(owner_.action, {})();
      return inner_->lock(o, n, exclusive);
    }
    void unlock(std::uint64_t o, std::uint64_t n) override { inner_->unlock(o, n); }

   private:
    std::unique_ptr<platform::File> inner_;
    BeforeAppendLock& owner_;
  };

  platform::FileSystem& base_;
  std::string file_;
};

TEST(GeneratorStations, TwoStationsAddingAReportInOneSecondGetTheirOwnIdentities) {
  GeneratorFixture f;
  f.networkMode();
  // Declared before the station and the scope, so it is destroyed after them, while files opened
  // through it may still refer to it.
  BeforeAppendLock files(platform::posixFileSystem(), "apireps.dbf");
  store::StoreRuntime station(files, &f.sh.clock);
  store::StoreScope scope(station);
  // The other station found the same second free a moment before ours looked, and stores its
  // report with a column just before ours goes in.
  std::string theirs;
  files.action = [&] {
    // Nothing counts as taken for the other station, so it gets the identity of the current
    // second, the same one ours would choose.
    theirs = freeform::newIdentity(f.sh.clock, [](const std::string&) { return false; });
    f.storedReport("Theirs", theirs, {"prodname"});
  };
  f.reports([](auto& k) { k.type("Ours").press(key::Enter).type("TST"); });
  // Guards the test itself: if the append lock were never asked for, the action would not run and
  // the checks below would say nothing about two stations.
  ASSERT_FALSE(theirs.empty()) << "the other station came in";
  const std::vector<std::string> headers = f.headers();
  ASSERT_EQ(headers.size(), 2u);
  EXPECT_EQ(headers[0], "Theirs|" + theirs + "|TST");
  const std::string ours = headers[1].substr(5, 16);
  EXPECT_EQ(headers[1], "Ours|" + ours + "|TST");
  EXPECT_NE(ours, theirs);
  EXPECT_EQ(f.fieldsOf(theirs), std::vector<std::string>{"prodname"});
  // Ours was added without choosing a field. Had both reports ended up with one identity, the
  // other station's prodname column would show up here.
  EXPECT_TRUE(f.fieldsOf(ours).empty());
}

}  // namespace
}  // namespace kv::test
