// What the engine's whole-table operations (table_ops.cpp) do on one area: the list of its
// visible records a copy or a sort goes through, and an append of another table's records as
// one change of this one.
#include <algorithm>
#include <optional>

#include "table/table_writer.h"
#include "table/work_area.h"

namespace kv::table {

Status WorkArea::visibleRecords(bool recordOrder, std::vector<std::uint32_t>* recnos) {
  // In record order: as in natural order, the area's order given back at the end.
  const int savedOrder = order_;
  if (recordOrder) order_ = 0;
  struct Restore {
    int& order;
    int saved;
    ~Restore() { order = saved; }
  } restore{order_, savedOrder};
  recnos->clear();
  if (Status s = flushIfDirty(); !s) return s;
  std::string bytes;
  if (order_ == 0) {
    std::uint32_t count = 0;
    if (Status s = dbf_->allRecords(&count); !s) return s;  // with the records past the count
    BulkReader reader(*dbf_, true);
    for (std::uint32_t r = 1; r <= count; ++r) {
      if (Status s = reader.read(r, &bytes); !s) return s;
      if (visibleBytes(bytes)) recnos->push_back(r);
    }
    return Status::success();
  }
  auto& ix = indexes_[static_cast<std::size_t>(order_ - 1)];
  return repairing([&] {
    recnos->clear();
    auto cursor = ix.file->cursor();
    cursor.setFollow(IndexFile::Cursor::Follow::EachPage);
    if (Status s = indexStatus(ix, cursor.first()); !s) return s;
    while (cursor.onEntry()) {
      Status s = dbf_->readRecord(cursor.recno(), &bytes);
      if (!s && s.code() != Status::Code::Invalid) return s;
      if (s && visibleBytes(bytes)) recnos->push_back(cursor.recno());
      if (Status n = indexStatus(ix, cursor.next()); !n) return n;
    }
    return Status::success();
  });
}

Status WorkArea::appendCarried(DbfFile& src, MemoFile* srcMemo, const std::vector<FieldCarry>& carry,
                               const Progress& progress) {
  bool tookAppend = false;
  if (shared_ && !appendLocked_) {
    auto lr = dbf_->lockAppend();
    if (lr == platform::LockResult::Busy) return Status::busy("table " + dbfPath() + " is locked by another station");
    if (lr != platform::LockResult::Granted) return Status::ioError("cannot lock table " + dbfPath());
    tookAppend = true;
  }
  struct Release {
    WorkArea& a;
    bool on;
    ~Release() {
      if (on) a.dbf_->unlockAppend();
    }
  } release{*this, tookAppend};

  std::uint32_t count = 0;
  if (Status s = src.recordCount(&count); !s) return s;
  if (Status s = dbf_->checkAppend(); !s) return s;  // refused before any index is marked
  // One change of dest: every index marked before the first record, cleared after the last (on
  // every way out). An index that misses a record keeps its mark (the next open rebuilds it).
  if (Status s = beginTableChange(); !s) return s;
  struct ChangeScope {
    WorkArea& area;
    std::vector<bool> updated;
    bool open = true;
    Status end() {
      open = false;
      return area.endTableChange(updated);
    }
    Status missing(Status s) {
      std::fill(updated.begin(), updated.end(), false);
      return s;
    }
    ~ChangeScope() {
      if (open) (void)area.endTableChange(updated);
    }
  } change{*this, std::vector<bool>(indexes_.size(), true)};
  // A table open for exclusive use has no other writer: its memo texts go in without a lock each.
  TableWriter writer(*dbf_, memo_.get(), today(), !shared_);
  bool keysReadMemos = false;
  for (const auto& ix : indexes_)
    for (const std::string& name : ix.expr ? ix.expr->fields() : std::vector<std::string>{})
      if (int i = fieldIndex(name); i >= 0 && fields()[static_cast<std::size_t>(i)].type == 'M') keysReadMemos = true;
  BulkReader reader(src);
  std::optional<MemoFile::Reader> srcTexts;
  if (srcMemo) srcTexts.emplace(*srcMemo);
  std::string bytes;
  std::uint32_t last = 0;
  for (std::uint32_t r = 1; r <= count; ++r) {
    if (Status s = reader.read(r, &bytes); !s) return s;
    if (bytes[0] == '*') continue;
    std::string out = dbf_->blankRecord();
    std::vector<std::pair<int, std::string>> memos;
    for (const auto& c : carry) {
      const FieldDef& f = src.fields()[static_cast<std::size_t>(c.from)];
      const FieldDef& t = fields()[static_cast<std::size_t>(c.to)];
      std::string_view stored = std::string_view(bytes).substr(src.fieldOffset(static_cast<std::size_t>(c.from)),
                                                               static_cast<std::size_t>(f.width));
      if (f.type == 'M') {
        std::string text;
        std::uint32_t block = 0;
        if (Status s = parseMemoReference(stored, &block); !s)
          return Status::corrupt("table " + src.path() + " is damaged: " + s.message());
        if (block > 0) {
          if (!srcMemo) return Status::corrupt("memo file of " + src.path() + " is missing");
          if (Status s = srcTexts->read(block, &text); !s) return s;
        }
        memos.emplace_back(c.to, std::move(text));
        continue;
      }
      out.replace(dbf_->fieldOffset(static_cast<std::size_t>(c.to)), static_cast<std::size_t>(t.width),
                  encodeField(t, decodeField(f, stored)));
    }
    // The keys are those of the record as stored, memo references included; a key that reads a
    // memo text finds it in the file once the writer has written it. In shared use each record
    // is written before its index entries, so that no other station finds an entry for a record
    // that is not there yet; in exclusive use nobody looks before the end.
    std::uint32_t recno = 0;
    if (Status s = writer.add(std::move(out), memos, &recno, &out); !s) return change.missing(s);
    if (shared_ || (keysReadMemos && !memos.empty())) {
      if (Status s = writer.flush(); !s) return change.missing(s);
    }
    std::vector<std::string> keys(indexes_.size());
    for (std::size_t i = 0; i < indexes_.size(); ++i)
      if (Status s = keyOf(indexes_[i], out, &keys[i]); !s) return change.missing(s);
    // The entries may go in before the batch holding their records is written: the indexes stay
    // marked until the end, and any failure leaves them marked for a rebuild. A damaged index is
    // rebuilt from the table with every record so far written, this one included.
    for (std::size_t i = 0; i < indexes_.size(); ++i) {
      Status s = indexes_[i].file->insert(keys[i], recno);
      if (s.code() == Status::Code::Corrupt) {
        s = writer.flush();
        if (s) s = rebuildInPlace(indexes_[i]);
      }
      if (!s) return change.missing(s);
    }
    last = recno;
    if (progress) progress(static_cast<long>(r), static_cast<long>(count));
  }
  if (Status s = writer.flush(); !s) return change.missing(s);
  if (Status s = change.end(); !s) return s;
  if (last == 0) return Status::success();
  return goTo(last);
}

}  // namespace kv::table
