// Memo texts read a batch at a time: a pass that shows a memo field of every record reads the
// texts of a batch together, and each record still gets its own text, also when another
// record's text is damaged, and also after another station changed one.
#include "table/dbf_file.h"
#include "table_test_util.h"

namespace kv::table {
namespace {

using test::TempDir;
using values::Value;

const FieldList kFields = {{"code", 'C', 8, 0}, {"notes", 'M', 10, 0}};

TEST(BatchMemos, EachRecordGetsItsOwnTextAndADamagedOneStaysItsOwn) {
  TempDir dir;
  for (const bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "shared" : "exclusive");
    Engine e(platform::posixFileSystem());
    KV_OK(e.create(dir.file("t"), kFields));
    OpenOptions o;
    o.shared = shared;
    o.indexes = {{"memocode", "UPPER(code)"}};
    WorkArea* a = nullptr;
    KV_OK(e.open(dir.file("t"), o, &a));
    constexpr int kRecords = 40;
    for (int i = 1; i <= kRecords; ++i) {
      // In reverse key order, so that the batch's records lie apart; every fourth without a text.
      KV_OK(a->appendRecord({{"code", Value("K" + std::to_string(100 - i))},
                             {"notes", Value(i % 4 == 0 ? std::string() : "text of " + std::to_string(i))}}));
      KV_OK(a->unlockRecord());
    }
    KV_OK(e.close("t"));
    {
      // Record 10's text reference points past the end of the memo file.
      std::unique_ptr<DbfFile> dbf;
      KV_OK(DbfFile::open(platform::posixFileSystem(), dir.file("t.dbf"), false, &dbf));
      std::string bytes;
      KV_OK(dbf->readRecord(10, &bytes));
      bytes.replace(dbf->fieldOffset(1), 10, memoReference(99999));
      KV_OK(dbf->writeRecord(10, bytes));
    }
    KV_OK(e.open(dir.file("t"), o, &a));
    int seen = 0;
    KV_OK(a->goTop());
    while (!a->eof()) {
      ++seen;
      Value v;
      const Status s = a->get("notes", &v);
      const std::uint32_t r = a->recno();
      if (r == 10) {
        EXPECT_EQ(s.code(), Status::Code::Corrupt);
      } else {
        KV_OK(s);
        EXPECT_EQ(v, Value(r % 4 == 0 ? std::string() : "text of " + std::to_string(r))) << "record " << r;
      }
      KV_OK(a->skip());
    }
    EXPECT_EQ(seen, kRecords);
    KV_OK(e.close("t"));
  }
}

TEST(BatchMemos, AnotherStationsNewTextShowsAtTheNextMove) {
  TempDir dir;
  Engine one(platform::posixFileSystem()), two(platform::posixFileSystem());
  KV_OK(one.create(dir.file("t"), kFields));
  OpenOptions o;
  o.shared = true;
  o.indexes = {{"memocode", "UPPER(code)"}};
  WorkArea *a = nullptr, *b = nullptr;
  KV_OK(one.open(dir.file("t"), o, &a));
  KV_OK(two.open(dir.file("t"), o, &b));
  for (int i = 1; i <= 20; ++i) {
    KV_OK(
        a->appendRecord({{"code", Value("K" + std::to_string(10 + i))}, {"notes", Value("old " + std::to_string(i))}}));
    KV_OK(a->unlockRecord());
  }
  KV_OK(b->goTop());
  EXPECT_EQ(b->value("notes"), Value("old 1"));
  KV_OK(b->skip());
  EXPECT_EQ(b->value("notes"), Value("old 2"));  // the batch's texts are read now
  KV_OK(a->goTo(3));
  KV_OK(a->lockRecord());
  KV_OK(a->put("notes", Value("new 3")));
  KV_OK(a->write());
  KV_OK(a->unlockRecord());
  b->refresh();  // as a viewer does when it answers a key
  KV_OK(b->skip());
  EXPECT_EQ(b->recno(), 3u);
  EXPECT_EQ(b->value("notes"), Value("new 3"));
}

}  // namespace
}  // namespace kv::table
