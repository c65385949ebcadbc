// Table and memo files as written and read back: the stored bytes of every field type, memo
// texts over several blocks, read-back by an outside reader, and damaged files.
#include <cstdio>
#include <map>
#include <optional>
#include <set>

#include "platform/cp437.h"
#include "table/byte_order.h"
#include "table/dbf_file.h"
#include "table/engine.h"
#include "table/memo_file.h"
#include "table_test_util.h"
#include "values/date.h"

namespace kv::table {
namespace {

using test::TempDir;
using values::Date;
using values::Value;

// Dereferences the result untested, so the arguments must form a real calendar date.
Date ymd(int y, int m, int d) { return *Date::fromYmd(y, m, d); }

// With the deletion flag a record takes 1 + 10 + 7 + 8 + 1 + 10 = 37 bytes. Tests below work out
// their file offsets from these widths, so a change here moves them.
const FieldList kFields = {
    {"name", 'C', 10, 0}, {"qty", 'N', 7, 2}, {"bought", 'D', 8, 0}, {"ok", 'L', 1, 0}, {"notes", 'M', 10, 0},
};

// The stored bytes and the value read back are kept apart from the value put because a field can
// change it: text is padded or cut to its width, and numbers are rounded to their decimals.
struct Case {
  const char* field;
  Value put;
  std::string stored;  // bytes in the record
  Value back;          // value read back
};

TEST(DbfFormat, FieldValuesRoundTripThroughTheFile) {
  // The number field is seven wide with two decimals: -3.456 rounds to -3.46 and gets two blanks
  // in front, 9999.99 fills all seven places, and 123456.00 would need nine.
  const Case cases[] = {
      {"NAME", Value("abc"), "abc       ", Value("abc       ")},
      {"NAME", Value("longer than ten"), "longer tha", Value("longer tha")},
      {"QTY", Value(12.5), "  12.50", Value(12.5)},
      {"QTY", Value(-3.456), "  -3.46", Value(-3.46)},
      {"QTY", Value(9999.99), "9999.99", Value(9999.99)},
      {"QTY", Value(123456.0), "*******", Value(0.0)},  // overflow: asterisks, read as 0
      {"BOUGHT", Value(ymd(2024, 1, 31)), "20240131", Value(ymd(2024, 1, 31))},
      {"BOUGHT", Value(Date{}), "        ", Value(Date{})},
      {"OK", Value(true), "T", Value(true)},
      {"OK", Value(false), "F", Value(false)},
  };
  TempDir dir;
  // A fixed date makes the three date bytes of the header predictable.
  platform::ManualClock clock(2026, 3, 14);
  Engine engine(platform::posixFileSystem(), &clock);
  KV_OK(engine.create(dir.file("items"), kFields));
  WorkArea* a = nullptr;
  KV_OK(engine.open(dir.file("items"), {}, &a));
  for (const auto& c : cases) {
    KV_OK(a->appendBlank());
    KV_OK(a->put(c.field, c.put));
    KV_OK(a->write());
  }
  KV_OK(engine.close("items"));

  std::string file = test::readWhole(dir.file("items.dbf"));
  ASSERT_GT(file.size(), 32u);
  EXPECT_EQ(static_cast<unsigned char>(file[0]), 0x83);  // memo present
  EXPECT_EQ(file[1], 126);                               // 2026 - 1900
  EXPECT_EQ(file[2], 3);
  EXPECT_EQ(file[3], 14);
  EXPECT_EQ(static_cast<unsigned char>(file[29]), 0x01);  // code page 437
  EXPECT_EQ(file.back(), '\x1A');
  // Five fields make a header of 32 + 160 + 1 = 193 bytes; with ten records of 37 and the end byte
  // the file has 564.
  const std::size_t header = 32 + 32 * kFields.size() + 1, recLen = 1 + 10 + 7 + 8 + 1 + 10;
  EXPECT_EQ(file[header - 1], '\x0D');
  EXPECT_EQ(file.size(), header + recLen * std::size(cases) + 1);

  // Positions start at 1 because byte 0 of a record is its deletion flag.
  std::map<std::string, std::size_t> offset = {{"NAME", 1}, {"QTY", 11}, {"BOUGHT", 18}, {"OK", 26}};
  KV_OK(engine.open(dir.file("items"), {}, &a));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(std::string(c.field) + " case " + std::to_string(i));
    // Case i lies in record i + 1: case 1 starts at byte 193 + 37 = 230 and is record 2 for goTo,
    // which counts from 1.
    std::string rec = file.substr(header + i * recLen, recLen);
    EXPECT_EQ(rec.substr(offset[c.field], c.stored.size()), c.stored);
    KV_OK(a->goTo(static_cast<std::uint32_t>(i + 1)));
    EXPECT_EQ(a->value(c.field), c.back);
  }
}

TEST(DbfFormat, BlankRecordReadsBlankValues) {
  TempDir dir;
  Engine engine(platform::posixFileSystem());
  KV_OK(engine.create(dir.file("t"), kFields));
  WorkArea* a = nullptr;
  KV_OK(engine.open(dir.file("t"), {}, &a));
  // No write() follows, so the blank values come from a record that was only appended.
  KV_OK(a->appendBlank());
  EXPECT_EQ(a->value("name"), Value("          "));
  EXPECT_EQ(a->value("qty"), Value(0.0));
  EXPECT_EQ(a->value("bought"), Value(Date{}));
  EXPECT_EQ(a->value("ok"), Value(false));
  EXPECT_EQ(a->value("notes"), Value(""));
}

TEST(DbfFormat, LogicalBytesReadAsTheyShould) {
  // Decodes single bytes without a file. The blank and the question mark, which dBase uses for a
  // logical field not yet set, count as false.
  const std::pair<char, bool> cases[] = {{'T', true},  {'t', true},  {'Y', true}, {'F', false},
                                         {' ', false}, {'?', false}, {'N', false}};
  for (auto [byte, want] : cases)
    EXPECT_EQ(decodeField(FieldDef{"L", 'L', 1, 0}, std::string(1, byte)), Value(want)) << byte;
}

TEST(DbfFormat, MemoTextsSpanBlocksAndSurviveChanges) {
  TempDir dir;
  Engine engine(platform::posixFileSystem());
  KV_OK(engine.create(dir.file("m"), kFields));
  WorkArea* a = nullptr;
  KV_OK(engine.open(dir.file("m"), {}, &a));
  std::string longText;
  // Adds up to 2890 bytes, which the assertion below needs to be more than three blocks.
  for (int i = 0; i < 300; ++i) longText += "line " + std::to_string(i) + "\r\n";
  ASSERT_GT(longText.size(), 3 * MemoFile::kBlockSize);
  // Two end bytes follow a text, so 510 characters exactly fill a dBase III memo block of 512
  // bytes and 511 run one byte into the next.
  const std::string texts[] = {"short", longText, std::string(510, 'x'), std::string(511, 'y'), "\xB3 box \xC4"};
  for (const auto& t : texts) {
    KV_OK(a->appendBlank());
    KV_OK(a->put("notes", Value(t)));
    KV_OK(a->write());
  }
  // Changing a memo keeps the others intact; emptying one stores no reference.
  KV_OK(a->goTo(1));
  // Record 1 grows from one block to several; written in place it would run over the texts behind
  // it, which the comparison after the reopening would show.
  KV_OK(a->put("notes", Value("changed " + longText)));
  KV_OK(a->write());
  KV_OK(a->goTo(3));
  KV_OK(a->put("notes", Value("")));
  KV_OK(a->write());
  KV_OK(engine.close("m"));

  KV_OK(engine.open(dir.file("m"), {}, &a));
  const std::string want[] = {"changed " + longText, longText, "", std::string(511, 'y'), "\xB3 box \xC4"};
  for (std::uint32_t r = 1; r <= 5; ++r) {
    KV_OK(a->goTo(r));
    EXPECT_EQ(a->value("notes"), Value(want[r - 1])) << "record " << r;
  }
  std::string dbt = test::readWhole(dir.file("m.dbt"));
  EXPECT_EQ(dbt.size() % MemoFile::kBlockSize, 0u);
  // The first four bytes hold the number of the next free block. Blocks count from 0, the
  // header's, so after the last text it equals the number of blocks in the file.
  std::uint32_t next = get32(dbt.data());
  EXPECT_EQ(next, dbt.size() / MemoFile::kBlockSize);
}

// Reads every field of every record with an outside reader and compares with what we wrote.
TEST(DbfFormat, OutsideReaderSeesTheSameRecords) {
  if (!std::filesystem::exists("/usr/bin/dbfdump")) GTEST_SKIP() << "dbfdump is not installed";
  TempDir dir;
  Engine engine(platform::posixFileSystem());
  const FieldList fields = {
      {"code", 'C', 8, 0}, {"price", 'N', 9, 2}, {"count", 'N', 5, 0}, {"when", 'D', 8, 0}, {"flag", 'L', 1, 0}};
  KV_OK(engine.create(dir.file("out"), fields));
  WorkArea* a = nullptr;
  KV_OK(engine.open(dir.file("out"), {}, &a));
  struct Row {
    std::string code;
    double price;
    double count;
    Date when;
    bool flag;
  };
  // The rows go to the edges: 123456.78, 99999 and CCCCCCCC fill their fields completely, one date
  // is a leap day and one is blank.
  const Row rows[] = {{"A1", 10.5, 3, ymd(2020, 2, 29), true},
                      {"B 22", -0.25, 0, Date{}, false},
                      {"CCCCCCCC", 123456.78, 99999, ymd(1999, 12, 31), true}};
  for (const auto& r : rows) {
    KV_OK(a->appendBlank());
    KV_OK(a->put("code", Value(r.code)));
    KV_OK(a->put("price", Value(r.price)));
    KV_OK(a->put("count", Value(r.count)));
    KV_OK(a->put("when", Value(r.when)));
    KV_OK(a->put("flag", Value(r.flag)));
    KV_OK(a->write());
  }
  KV_OK(engine.close("out"));

  std::string cmd = "/usr/bin/dbfdump -m -r '" + dir.file("out.dbf") + "'";
  FILE* p = ::popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string output;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) output.append(buf, n);
  ASSERT_EQ(::pclose(p), 0);

  auto trim = [](std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    return s;
  };
  // A line starting with "Record:" opens a new map, and a "name: value" line adds to the latest
  // one. Lines ahead of the first record are passed over because there is no map to take them. A
  // last line without a line break still counts.
  std::vector<std::map<std::string, std::string>> seen;
  std::size_t pos = 0;
  while (pos < output.size()) {
    std::size_t end = output.find('\n', pos);
    std::string line = output.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? output.size() : end + 1;
    if (line.rfind("Record:", 0) == 0) {
      seen.emplace_back();
      continue;
    }
    auto colon = line.find(": ");
    if (colon != std::string::npos && !seen.empty()) seen.back()[line.substr(0, colon)] = trim(line.substr(colon + 2));
  }
  ASSERT_EQ(seen.size(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE("record " + std::to_string(i));
    const Row& r = rows[i];
    EXPECT_EQ(seen[i]["CODE"], r.code);
    // Compared as numbers, so the way the reader prints them makes no difference.
    EXPECT_DOUBLE_EQ(std::stod(seen[i]["PRICE"]), r.price);
    EXPECT_DOUBLE_EQ(std::stod(seen[i]["COUNT"]), r.count);
    // Dates are compared as their stored digits, 20200229 for the leap day. A blank one must come
    // out as an empty text after trimming.
    std::string when = r.when.blank() ? "" : trim(encodeField(FieldDef{"W", 'D', 8, 0}, Value(r.when)));
    EXPECT_EQ(seen[i]["WHEN"], when);
    EXPECT_EQ(seen[i]["FLAG"], r.flag ? "T" : "F");
  }
}

// Damaged files give a clear status naming the file and are left as they were. A damaged table
// does not open; a damaged memo fails only the reading of its own text.
TEST(DbfFormat, DamagedFilesAreReportedNotRead) {
  TempDir dir;
  Engine engine(platform::posixFileSystem());
  KV_OK(engine.create(dir.file("good"), kFields));
  {
    WorkArea* a = nullptr;
    KV_OK(engine.open(dir.file("good"), {}, &a));
    for (int i = 0; i < 3; ++i) {
      KV_OK(a->appendBlank());
      KV_OK(a->put("notes", Value("memo " + std::to_string(i))));
      KV_OK(a->write());
    }
    KV_OK(engine.close("good"));
  }
  // Both files are read after the close, and the cases below spoil copies of these bytes.
  const std::string good = test::readWhole(dir.file("good.dbf"));
  const std::string goodMemo = test::readWhole(dir.file("good.dbt"));
  const std::size_t header = 32 + 32 * kFields.size() + 1, recLen = 1 + 10 + 7 + 8 + 1 + 10;
  const std::size_t notesAt = 1 + 10 + 7 + 8 + 1;
  // Takes the bytes by value, so the good copy stays whole. A literal turned into a string_view
  // ends at its first zero byte; a case that needs zeros written must pass a std::string with its
  // length, as the width and the doubled name do.
  auto changed = [](std::string bytes, std::size_t at, std::string_view with) {
    return bytes.replace(at, with.size(), with);
  };
  // Each field has a 32-byte descriptor behind the 32-byte start of the header, with its type at
  // 11, width at 16 and decimals at 17: the decimals of field 1 are at 32 + 32 + 17 = 81.
  auto descriptor = [](std::size_t field, std::size_t at) { return 32 + 32 * field + at; };
  // ref must fill all ten bytes of the field, or old digits remain beside it. For record 2 it goes
  // to 193 + 37 + 27 = 257.
  auto memoRef = [&](std::uint32_t recno, std::string_view ref) {
    return changed(good, header + (recno - 1) * recLen + notesAt, ref);
  };
  struct Bad {
    const char* name;
    std::string dbf;
    std::optional<std::string> dbt;  // nullopt: no memo file
    Status::Code code;
    const char* names;    // the file the message must name
    std::uint32_t recno;  // 0: the table does not open; else the record whose memo fails
  };
  // The good table has three records: cut at header + 40, one is left and three bytes of the next,
  // while a count of 0x32 claims 50. A header length of 0x41 is 65, room for one field descriptor
  // and not five. Six decimals in a width of seven leave a place for the point and no digit before
  // it. A reference that is no number is blamed on the table, which stores it, and one past the
  // end on the memo file. The last case cuts block 3 after "memo 2", ahead of its end bytes.
  const Bad cases[] = {
      {"empty", "", goodMemo, Status::Code::Corrupt, "bad.dbf", 0},
      {"short header", good.substr(0, 20), goodMemo, Status::Code::Corrupt, "bad.dbf", 0},
      {"truncated records", good.substr(0, header + 40), goodMemo, Status::Code::Corrupt, "bad.dbf", 0},
      {"count past end", changed(good, 4, "\x32"), goodMemo, Status::Code::Corrupt, "bad.dbf", 0},
      {"header length past end", changed(good, 8, "\xFF\xFF"), goodMemo, Status::Code::Corrupt, "bad.dbf", 0},
      {"header length short of the fields", changed(good, 8, "\x41\x00"), goodMemo, Status::Code::Corrupt, "bad.dbf",
       0},
      {"version", changed(good, 0, "\x7F"), goodMemo, Status::Code::Corrupt, "bad.dbf", 0},
      {"record length", changed(good, 10, "\x03"), goodMemo, Status::Code::Corrupt, "bad.dbf", 0},
      {"terminator", changed(good, header - 1, "X"), goodMemo, Status::Code::Corrupt, "bad.dbf", 0},
      {"no fields", changed(good, 32, "\x0D"), goodMemo, Status::Code::Corrupt, "bad.dbf", 0},
      {"field type", changed(good, descriptor(0, 11), "Q"), goodMemo, Status::Code::Corrupt, "bad.dbf", 0},
      {"text width 0", changed(good, descriptor(0, 16), std::string(1, '\0')), goodMemo, Status::Code::Corrupt,
       "bad.dbf", 0},
      {"decimals wider than the number", changed(good, descriptor(1, 17), "\x06"), goodMemo, Status::Code::Corrupt,
       "bad.dbf", 0},
      {"date width 9", changed(good, descriptor(2, 16), "\x09"), goodMemo, Status::Code::Corrupt, "bad.dbf", 0},
      {"field name twice", changed(good, descriptor(1, 0), std::string("NAME\0\0\0", 7)), goodMemo,
       Status::Code::Corrupt, "bad.dbf", 0},
      {"field name not allowed", changed(good, descriptor(0, 0), "N-ME"), goodMemo, Status::Code::Corrupt, "bad.dbf",
       0},
      {"memo file missing", good, std::nullopt, Status::Code::Corrupt, "bad.dbt", 0},
      {"memo file without header", good, std::string(2, '\x01'), Status::Code::Corrupt, "bad.dbt", 0},
      {"memo reference past the end", memoRef(1, "      9999"), goodMemo, Status::Code::Corrupt, "bad.dbt", 1},
      {"memo reference not digits", memoRef(2, "     12ab "), goodMemo, Status::Code::Corrupt, "bad.dbf", 2},
      {"memo reference negative", memoRef(2, "        -2"), goodMemo, Status::Code::Corrupt, "bad.dbf", 2},
      {"memo text without end mark", good, goodMemo.substr(0, 3 * MemoFile::kBlockSize + 6), Status::Code::Corrupt,
       "bad.dbt", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.file("bad.dbf");
    test::writeWhole(path, c.dbf);
    // The cases share one name, so the memo file of the case before must go, or "memo file
    // missing" would find it.
    std::remove(dir.file("bad.dbt").c_str());
    if (c.dbt) test::writeWhole(dir.file("bad.dbt"), *c.dbt);
    WorkArea* a = nullptr;
    Status s = engine.open(path, {}, &a);
    if (c.recno == 0) {
      EXPECT_FALSE(engine.isOpen("bad"));
    } else {
      KV_OK(s);
      for (std::uint32_t r = 1; r <= 3; ++r) {
        KV_OK(a->goTo(r));
        Value v;
        Status m = a->get("notes", &v);
        if (r == c.recno) {
          // Carries the reading's status to the checks after the branches, which serve both kinds
          // of case.
          s = m;
          // value() returns no status and gives an empty Value for the unreadable text; get() is
          // the call that tells why.
          EXPECT_EQ(a->value("notes"), Value());
        } else {
          KV_OK(m);
          EXPECT_EQ(v, Value("memo " + std::to_string(r - 1)));
        }
      }
      KV_OK(engine.close("bad"));
    }
    EXPECT_EQ(s.code(), c.code) << s.message();
    EXPECT_NE(s.message().find(c.names), std::string::npos) << s.message();
    // Neither the refused open nor the failed reading may repair or cut the file.
    EXPECT_EQ(test::readWhole(path), c.dbf);
    if (c.dbt) {
      EXPECT_EQ(test::readWhole(dir.file("bad.dbt")), *c.dbt);
    }
  }
  // An absent table is told apart from a damaged one, which gives Corrupt.
  EXPECT_EQ(engine.open(dir.file("missing"), {}).code(), Status::Code::NotFound);
}

// New memo texts go after the last block of the memo file whatever its header says: a next-free
// number behind the end must not overwrite texts in use, one far past it must not leave a hole.
TEST(DbfFormat, MemoTextsAreAddedAtTheEndOfTheMemoFile) {
  // The numbers are little-endian: 4 is right after the header block and three one-block texts, 1
  // points at the first text, and 0xFFFFFFF0 lies far beyond the file. The explicit lengths keep
  // the zero bytes in the strings.
  const std::pair<const char*, std::string> cases[] = {
      {"right", std::string("\x04\0\0\0", 4)},
      {"behind the end", std::string("\x01\0\0\0", 4)},
      {"far past the end", std::string("\xF0\xFF\xFF\xFF", 4)},
  };
  for (const auto& [name, nextFree] : cases) {
    SCOPED_TRACE(name);
    TempDir dir;
    Engine engine(platform::posixFileSystem());
    KV_OK(engine.create(dir.file("m"), kFields));
    WorkArea* a = nullptr;
    KV_OK(engine.open(dir.file("m"), {}, &a));
    for (int i = 0; i < 3; ++i) {
      KV_OK(a->appendBlank());
      KV_OK(a->put("notes", Value("memo " + std::to_string(i))));
      KV_OK(a->write());
    }
    KV_OK(engine.close("m"));
    std::string dbt = test::readWhole(dir.file("m.dbt"));
    ASSERT_EQ(dbt.size(), 4 * MemoFile::kBlockSize);
    test::writeWhole(dir.file("m.dbt"), dbt.replace(0, 4, nextFree));

    KV_OK(engine.open(dir.file("m"), {}, &a));
    KV_OK(a->appendBlank());
    KV_OK(a->put("notes", Value("memo 3")));
    KV_OK(a->write());
    KV_OK(engine.close("m"));
    // One block more whatever the header said: the new text took block 4, with no gap before it.
    EXPECT_EQ(test::readWhole(dir.file("m.dbt")).size(), 5 * MemoFile::kBlockSize);
    KV_OK(engine.open(dir.file("m"), {}, &a));
    for (std::uint32_t r = 1; r <= 4; ++r) {
      KV_OK(a->goTo(r));
      EXPECT_EQ(a->value("notes"), Value("memo " + std::to_string(r - 1))) << "record " << r;
    }
    KV_OK(engine.close("m"));
  }
}

TEST(DbfFormat, CreateRejectsBadFieldLists) {
  TempDir dir;
  Engine engine(platform::posixFileSystem());
  // The name elevenchars is one longer than the ten characters a dBase field name can have. In a
  // number of width 5 with 4 decimals, the decimals and the point take up every place. The last
  // list fails because x and X count as the same name.
  const FieldList cases[] = {
      {},
      {{"", 'C', 5, 0}},
      {{"elevenchars", 'C', 5, 0}},
      {{"a b", 'C', 5, 0}},
      {{"x", 'C', 0, 0}},
      {{"x", 'C', 255, 0}},
      {{"x", 'N', 5, 4}},
      {{"x", 'Z', 5, 0}},
      {{"x", 'C', 5, 0}, {"X", 'N', 5, 0}},
  };
  for (const auto& fields : cases) {
    Status s = engine.create(dir.file("t"), fields);
    EXPECT_EQ(s.code(), Status::Code::Invalid) << (fields.empty() ? "(none)" : fields[0].name);
    // A rejected list must leave no file behind, not even an empty one; the cases all use the same
    // name.
    EXPECT_FALSE(std::filesystem::exists(dir.file("t.dbf")));
  }
}

TEST(CodePages, Windows1252AndCodePage437MapOneToOne) {
  std::set<char> seen;
  // All 256 bytes must come back unchanged, those whose character the other code page lacks
  // included, so a text can be converted to code page 437 and back without loss.
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    const char in437 = platform::cp1252ToCp437(c);
    EXPECT_EQ(platform::cp437ToCp1252(in437), c) << b;
    seen.insert(in437);
  }
  EXPECT_EQ(seen.size(), 256u);
  // Letters both code pages have keep their meaning.
  const std::pair<char, char> same[] = {{'\xE4', '\x84'}, {'\xE9', '\x82'}, {'\xFC', '\x81'}, {'\xC4', '\x8E'},
                                        {'\xDF', '\xE1'}, {'\xA3', '\x9C'}, {'\x83', '\x9F'}, {'A', 'A'}};
  for (const auto& [w, d] : same) EXPECT_EQ(platform::cp1252ToCp437(w), d) << int(static_cast<unsigned char>(w));
}

// A table another program wrote for Windows: the header marks Windows-1252 (0x03) and the texts,
// memo included, are in that code page.
TEST(CodePages, ATableMarkedWindows1252ReadsAsSuchAndKeepsItsCodePage) {
  TempDir dir;
  platform::FileSystem& fs = platform::posixFileSystem();
  const FieldList fields = {{"NAME", 'C', 10, 0}, {"NOTE", 'C', 6, 0}, {"TEXT", 'M', 10, 0}};
  {
    // The table is put together by hand, as create() marks its tables as code page 437. The block
    // ends the memo file's object before the engine opens the same file.
    KV_OK(MemoFile::create(fs, dir.file("people.dbt")));
    std::unique_ptr<MemoFile> memo;
    KV_OK(MemoFile::open(fs, dir.file("people.dbt"), false, &memo));
    std::uint32_t block = 0;
    KV_OK(memo->write("M\xFCller\r\ncaf\xE9", &block));
    std::string file = dbfHeader(fields, 1, {2026, 3, 14});
    file[0] = '\x83';
    file[29] = '\x03';
    // The leading blank is the deletion flag. Ten, six and ten bytes follow for the three fields:
    // the name has eight characters and two blanks, the note a euro sign and five more bytes.
    file += " J\xE4rvinen  \x80 5.00" + memoReference(block) + "\x1A";
    test::writeWhole(dir.file("people.dbf"), file);
  }
  platform::ManualClock clock(2026, 3, 14);
  Engine engine(fs, &clock);
  WorkArea* a = nullptr;
  KV_OK(engine.open(dir.file("people"), {}, &a));
  EXPECT_EQ(a->value("name"), Value("J\x84rvinen  "));
  EXPECT_EQ(a->value("text"), Value("M\x81ller\r\ncaf\x82"));
  // A change is stored in the table's own code page; the bytes of the field it did not touch,
  // the euro sign that code page 437 lacks among them, go back as they were.
  KV_OK(a->put("name", Value("K\x84\x84ri\x82")));
  KV_OK(a->put("text", Value("\x94l")));
  KV_OK(a->write());
  KV_OK(engine.close("people"));
  const std::string file = test::readWhole(dir.file("people.dbf"));
  EXPECT_EQ(file[29], '\x03');
  // Six characters and four blanks fill the name, and the note right behind it must still begin
  // with byte 80.
  EXPECT_NE(file.find("K\xE4\xE4ri\xE9    \x80 5.00"), std::string::npos);
  EXPECT_NE(test::readWhole(dir.file("people.dbt")).find("\xF6l\x1A\x1A"), std::string::npos);
  KV_OK(engine.open(dir.file("people"), {}, &a));
  // The caller gets the euro's byte as its partner in code page 437, so the expected text has its
  // first byte swapped for that one.
  EXPECT_EQ(a->value("note"), Value(std::string("\x80 5.00").replace(0, 1, 1, platform::cp1252ToCp437('\x80'))));
}

}  // namespace
}  // namespace kv::table
