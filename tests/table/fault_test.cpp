// Failing writes and syncs, one after another, through appends, changes and whole-file
// rewrites: every run ends done or with a clean error, and the files then open with either the
// old or the new content, also after everything not yet synced was lost.
#include <filesystem>

#include "support/fault_fs.h"
#include "table_test_util.h"

namespace kv::table {
namespace {

using test::FaultFileSystem;
using test::TempDir;
using values::Value;

const FieldList kFields = {{"code", 'C', 6, 0}, {"notes", 'M', 10, 0}};
const std::vector<IndexSpec> kIndexes = {{"t1", "UPPER(code)"}};

void seed(const std::string& path) {
  Engine e(platform::posixFileSystem());
  ASSERT_TRUE(e.create(path, kFields).isOk());
  WorkArea* a = nullptr;
  ASSERT_TRUE(e.open(path, OpenOptions{false, false, kIndexes, {}}, &a).isOk());
  const char* codes[] = {"keep1", "drop1", "keep2", "drop2", "keep3"};
  for (const char* c : codes) {
    ASSERT_TRUE(a->appendBlank().isOk());
    ASSERT_TRUE(a->put("code", Value(c)).isOk());
    ASSERT_TRUE(a->put("notes", Value(std::string(700, c[0]) + c)).isOk());
    ASSERT_TRUE(a->write().isOk());
  }
  for (std::uint32_t r : {2u, 4u}) {
    ASSERT_TRUE(a->goTo(r).isOk());
    ASSERT_TRUE(a->markDeleted().isOk());
  }
}

// The table's records as "code=memo" in record order, deleted ones marked.
std::vector<std::string> contents(const std::string& path) {
  Engine e(platform::posixFileSystem());
  WorkArea* a = nullptr;
  Status s = e.open(path, OpenOptions{false, false, kIndexes, {}}, &a);
  EXPECT_TRUE(s.isOk()) << s.message();
  if (!s) return {"(cannot open)"};
  std::vector<std::string> out;
  std::uint32_t n = 0;
  EXPECT_TRUE(a->recordCount(&n).isOk());
  for (std::uint32_t r = 1; r <= n; ++r) {
    EXPECT_TRUE(a->goTo(r).isOk());
    Value memo;
    Status m = a->get("notes", &memo);
    EXPECT_TRUE(m.isOk()) << m.message();
    std::string code = a->value("code").text();
    std::string text = memo.text().size() >= 700 ? memo.text().substr(700) : memo.text();
    out.push_back((a->deleted() ? "*" : "") + code + "=" + text);
  }
  return out;
}

enum class Op { Append, Change, Pack };

TEST(Faults, EveryFailingStepLeavesOldOrNewTable) {
  const std::vector<std::string> before = {"keep1 =keep1", "*drop1 =drop1", "keep2 =keep2", "*drop2 =drop2",
                                           "keep3 =keep3"};
  struct Case {
    const char* name;
    Op op;
    bool full;   // every step after the failing one fails too, as on a full disk
    bool crash;  // then everything not synced is lost
    std::vector<std::vector<std::string>> allowed;
  };
  auto plus = [&](std::vector<std::string> v, std::string extra) {
    v.push_back(std::move(extra));
    return v;
  };
  auto changed = before;
  changed[2] = "keep2 =other";
  const std::vector<std::string> packed = {"keep1 =keep1", "keep2 =keep2", "keep3 =keep3"};
  const Case cases[] = {
      // A blank record whose index entry could not be made is marked deleted, hidden everywhere.
      {"append",
       Op::Append,
       false,
       false,
       {before, plus(before, "      ="), plus(before, "*      ="), plus(before, "new   =new")}},
      {"append, disk full",
       Op::Append,
       true,
       false,
       {before, plus(before, "      ="), plus(before, "*      ="), plus(before, "new   =new")}},
      {"change", Op::Change, false, false, {before, changed}},
      {"change, disk full", Op::Change, true, false, {before, changed}},
      {"pack", Op::Pack, false, false, {before, packed}},
      {"pack, then power loss", Op::Pack, true, true, {before, packed}},
  };
  for (const auto& c : cases) {
    for (long n = 1;; ++n) {
      SCOPED_TRACE(std::string(c.name) + ", failing step " + std::to_string(n));
      TempDir dir;
      std::string path = dir.file("t");
      seed(path);
      FaultFileSystem fs(platform::posixFileSystem());
      Status result;
      {
        Engine e(fs);
        WorkArea* a = nullptr;
        KV_OK(e.open(path, OpenOptions{false, false, kIndexes, {}}, &a));
        fs.failAt(n, /*sticky=*/c.full);
        switch (c.op) {
          case Op::Append:
            result = a->appendBlank();
            if (result) result = a->put("code", Value("new"));
            if (result) result = a->put("notes", Value(std::string(700, 'n') + "new"));
            if (result) result = a->write();
            break;
          case Op::Change:
            result = a->goTo(3);
            if (result) result = a->put("notes", Value(std::string(700, 'o') + "other"));
            if (result) result = a->write();
            break;
          case Op::Pack: result = e.pack(*a); break;
        }
        if (!result) {
          EXPECT_NE(result.message(), "");
        }
        // A failure during the operation is reported; one while closing comes after it is done.
        EXPECT_EQ(result.isOk(), !fs.failed()) << result.message();
      }
      bool failed = fs.failed();
      if (c.crash) fs.crash();
      // Indexes may be stale after a failure; the table itself must be whole.
      std::filesystem::remove(dir.file("t1.kvx"));
      auto now = contents(path);
      bool ok = false;
      for (const auto& want : c.allowed) ok = ok || now == want;
      EXPECT_TRUE(ok) << ::testing::PrintToString(now);
      if (!failed) {
        EXPECT_TRUE(result.isOk()) << result.message();
        EXPECT_EQ(now, c.allowed.back());
        break;
      }
      if (n > 200) {
        ADD_FAILURE() << "no end";
        break;
      }
    }
  }
}

}  // namespace
}  // namespace kv::table
