// Whole-table operations of the engine: copy structure, copy to, append from, sort, pack, zap
// and the crash-safe replacement they build on.
//
// Every operation that changes a table in place (pack, sortInPlace, zap, replaceTable) writes
// the new table completely under a temporary name ("<table>.new.dbf/.dbt") and then replaces the
// old one through replaceTableFiles (table_replace.h), so a failure or crash at any moment leaves
// either the old or the new table. Index files are rebuilt afterwards, each under a temporary
// name too. The open indexes are marked "being changed" before the table is replaced (see
// work_area.h), so a crash before their rebuild leaves marked files that the next open with an
// expression rebuilds; index files that were not open are found behind their table by the table
// state they remember (index_file.cpp) on their next open.
//
// The record-order passes (copyTo in natural order, pack, sortTo and sortInPlace) read the
// records past the header's count too (dbf_file.h), so a reorganisation recovers the records a
// wrong header count left out. appendFrom is one change of the destination under the protocol of
// work_area.h: marked before the first record, cleared after the last.
//
// The new tables are written in bulk (table_writer.h): the copy owns its new files alone, so its
// records and memo texts go out in large sequential writes with nothing locked per memo, and the
// files are synced once, at the end, before the journalled replacement moves them into place; the
// system is asked to write each batch to the disk as it goes, so that the sync waits only for
// the last of them.
#include <algorithm>
#include <optional>

#include "table/engine.h"
#include "table/table_replace.h"
#include "table/table_writer.h"

namespace kv::table {

using values::Value;

namespace {

Status needExclusive(const WorkArea& area, const char* what) {
  if (area.shared()) return Status::invalid(std::string(what) + " of table " + area.dbfPath() + " needs exclusive use");
  if (area.readOnly()) return Status::invalid("table " + area.dbfPath() + " is open read-only");
  return Status::success();
}

// The order of two values of one sort field: C (and M) in capitals, others by their value.
int compareValues(const Value& a, const Value& b) {
  if (a.isText() || b.isText()) {
    std::string x = upperAscii(a.text()), y = upperAscii(b.text());
    return x < y ? -1 : x > y ? 1 : 0;
  }
  if (a.isNumber()) return a.number() < b.number() ? -1 : a.number() > b.number() ? 1 : 0;
  if (a.isDate()) return a.date() < b.date() ? -1 : a.date() > b.date() ? 1 : 0;
  if (a.isLogical()) return static_cast<int>(a.logical()) - static_cast<int>(b.logical());
  return 0;
}

// A finished copy that could not replace its table is removed with the space it takes, unless
// the replacement had been decided and cannot be completed now: the table's next open does it.
Status removeCopyOnFailure(platform::FileSystem& fs, const std::string& target, const std::string& copy, Status s) {
  if (!s && finishInterruptedReplace(fs, target)) {
    (void)fs.remove(copy + ".dbf");
    (void)fs.remove(copy + ".dbt");
  }
  return s;
}

}  // namespace

Status Engine::writeCopy(WorkArea& area, const std::string& destPath, const std::vector<std::uint32_t>* order,
                         const Progress& progress) {
  std::string base = baseOf(destPath);
  if (base == area.base()) return Status::invalid("cannot copy table " + area.dbfPath() + " onto itself");
  if (isOpen(aliasOf(base)) && find(aliasOf(base))->base() == base)
    return Status::invalid("table " + base + ".dbf is open: close it first");
  // A copy that fails half-way (a full disk) is removed, with the space it took; its files are
  // closed before this runs, as they are declared after it.
  struct RemoveUnlessDone {
    platform::FileSystem& fs;
    const std::string& base;
    bool done = false;
    ~RemoveUnlessDone() {
      if (done) return;
      (void)fs.remove(base + ".dbf");
      (void)fs.remove(base + ".dbt");
    }
  } cleanup{fs_, base};
  if (Status s = DbfFile::create(fs_, base + ".dbf", area.fields(), today()); !s) return s;
  std::unique_ptr<MemoFile> memo;
  if (area.dbf().hasMemo()) {
    if (Status s = MemoFile::create(fs_, base + ".dbt"); !s) return s;
    if (Status s = MemoFile::open(fs_, base + ".dbt", false, &memo); !s) return s;
  }
  std::unique_ptr<DbfFile> dbf;
  if (Status s = DbfFile::open(fs_, base + ".dbf", false, &dbf); !s) return s;
  TableWriter writer(*dbf, memo.get(), today(), true);  // the new files are this copy's alone
  writer.writeBackEarly();
  std::vector<int> memoFields;
  for (std::size_t i = 0; i < area.fields().size(); ++i)
    if (area.fields()[i].type == 'M') memoFields.push_back(static_cast<int>(i));
  // Without an order: one pass over every record (with those past the count), the visible ones
  // copied, the progress moving once per record read.
  std::uint32_t all = 0;
  if (!order) {
    if (Status s = area.flushIfDirty(); !s) return s;
    if (Status s = area.dbf().allRecords(&all); !s) return s;
  }
  std::string bytes;
  const long total = order ? static_cast<long>(order->size()) : static_cast<long>(all);
  // Copies in record order read many records at a time; sorted orders read one by one.
  const bool ascending = !order || std::is_sorted(order->begin(), order->end());
  BulkReader reader(area.dbf(), true);
  std::optional<MemoFile::Reader> memoReader;
  if (ascending && area.memo()) memoReader.emplace(*area.memo());
  for (long done = 1; done <= total; ++done) {
    const std::uint32_t r = order ? (*order)[static_cast<std::size_t>(done - 1)] : static_cast<std::uint32_t>(done);
    if (Status s = ascending ? reader.read(r, &bytes) : area.dbf().readAnyRecord(r, &bytes); !s) return s;
    if (!order && !area.visibleBytes(bytes)) {
      if (progress) progress(done, total);
      continue;
    }
    std::vector<std::pair<int, std::string>> memos;
    for (int f : memoFields) {
      std::string text;
      if (Status s = memoReader ? area.memoText(f, bytes, &text, &*memoReader) : area.memoText(f, bytes, &text); !s)
        return s;
      memos.emplace_back(f, std::move(text));
    }
    if (Status s = writer.add(bytes, memos); !s) return s;
    if (progress) progress(done, total);
  }
  Status synced = writer.finish();
  cleanup.done = synced.isOk();
  return synced;
}

Status Engine::copyStructure(WorkArea& area, const std::string& destPath, const std::vector<std::string>& only) {
  FieldList fields;
  if (only.empty()) {
    fields = area.fields();
  } else {
    for (const auto& name : only) {
      int i = area.fieldIndex(name);
      if (i < 0) return Status::invalid(area.alias() + ": no field " + name);
      fields.push_back(area.fields()[static_cast<std::size_t>(i)]);
    }
  }
  return create(destPath, fields);
}

Status Engine::copyTo(WorkArea& area, const std::string& destPath, const Progress& progress) {
  if (area.order() == 0) return writeCopy(area, destPath, nullptr, progress);
  std::vector<std::uint32_t> recnos;
  if (Status s = area.visibleRecords(false, &recnos); !s) return s;
  return writeCopy(area, destPath, &recnos, progress);
}

Status Engine::sortTo(WorkArea& area, const std::string& destPath, const std::vector<std::string>& on,
                      const Progress& progress) {
  std::vector<int> keys;
  for (const auto& name : on) {
    int i = area.fieldIndex(name);
    if (i < 0) return Status::invalid(area.alias() + ": no field " + name);
    keys.push_back(i);
  }
  std::vector<std::uint32_t> recnos;
  if (Status s = area.visibleRecords(true, &recnos); !s) return s;
  std::vector<std::pair<std::vector<Value>, std::uint32_t>> rows;
  rows.reserve(recnos.size());
  std::string bytes;
  for (std::uint32_t r : recnos) {
    if (Status s = area.dbf().readAnyRecord(r, &bytes); !s) return s;
    std::vector<Value> vals;
    for (int k : keys) {
      const FieldDef& f = area.fields()[static_cast<std::size_t>(k)];
      if (f.type == 'M') {
        std::string text;
        if (Status s = area.memoText(k, bytes, &text); !s) return s;
        vals.emplace_back(std::move(text));
      } else {
        vals.push_back(
            decodeField(f, std::string_view(bytes).substr(area.dbf().fieldOffset(static_cast<std::size_t>(k)),
                                                          static_cast<std::size_t>(f.width))));
      }
    }
    rows.emplace_back(std::move(vals), r);
  }
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    for (std::size_t i = 0; i < a.first.size(); ++i) {
      int c = compareValues(a.first[i], b.first[i]);
      if (c != 0) return c < 0;
    }
    return false;
  });
  recnos.clear();
  for (const auto& row : rows) recnos.push_back(row.second);
  return writeCopy(area, destPath, &recnos, progress);
}

Status Engine::appendFrom(WorkArea& dest, const std::string& sourcePath, NumericFit fit, const Progress& progress) {
  if (dest.readOnly()) return Status::invalid("table " + dest.dbfPath() + " is open read-only");
  if (Status s = dest.flushIfDirty(); !s) return s;
  std::string srcBase = baseOf(sourcePath);
  if (srcBase == dest.base()) return Status::invalid("cannot append table " + dest.dbfPath() + " to itself");

  // The source: its open work area here, or the files opened for reading with a shared open lock.
  WorkArea* openSrc = find(aliasOf(srcBase));
  if (openSrc && openSrc->base() != srcBase) openSrc = nullptr;
  std::unique_ptr<DbfFile> ownDbf;
  std::unique_ptr<MemoFile> ownMemo;
  DbfFile* src = nullptr;
  MemoFile* srcMemo = nullptr;
  if (openSrc) {
    if (Status s = openSrc->flushIfDirty(); !s) return s;
    src = &openSrc->dbf();
    srcMemo = openSrc->memo();
  } else {
    std::string dbfPath = srcBase + ".dbf";
    if (!fs_.exists(dbfPath) && fs_.exists(srcBase + ".DBF")) dbfPath = srcBase + ".DBF";
    if (Status s = finishInterruptedReplace(fs_, srcBase); !s) return s;
    if (Status s = DbfFile::open(fs_, dbfPath, true, &ownDbf); !s) return s;
    if (ownDbf->lockOpen(false) != platform::LockResult::Granted)
      return Status::busy("table " + dbfPath + " is in exclusive use by another station");
    ownDbf->setShared(true);
    if (ownDbf->hasMemo()) {
      std::string memoPath = dbfPath;
      memoPath.back() = memoPath.back() == 'F' ? 'T' : 't';
      if (Status s = MemoFile::open(fs_, memoPath, true, &ownMemo); !s) return s;
      ownMemo->setWindows1252(ownDbf->windows1252());
    }
    src = ownDbf.get();
    srcMemo = ownMemo.get();
  }

  std::vector<FieldCarry> carry;
  for (std::size_t i = 0; i < dest.fields().size(); ++i) {
    const FieldDef& to = dest.fields()[i];
    int from = findField(src->fields(), to.name);
    if (from < 0) continue;
    const FieldDef& f = src->fields()[static_cast<std::size_t>(from)];
    if (f.type != to.type) continue;
    if (fit == NumericFit::CarryRule && !carriesOver(f, to)) continue;
    carry.push_back({from, static_cast<int>(i)});
  }
  return dest.appendCarried(*src, srcMemo, carry, progress);
}

Status Engine::replaceTable(WorkArea& area, const std::string& sourcePath, const Progress& progress) {
  return replaceTables({{&area, sourcePath}}, progress);
}

Status Engine::replaceTables(const std::vector<std::pair<WorkArea*, std::string>>& parts, const Progress& progress) {
  std::vector<Replacement> files;
  for (const auto& [area, sourcePath] : parts) {
    if (Status s = needExclusive(*area, "replacing"); !s) return s;
    if (Status s = area->flushIfDirty(); !s) return s;
    std::string srcBase = baseOf(sourcePath);
    if (WorkArea* open = find(aliasOf(srcBase)); open && open->base() == srcBase) {
      if (Status s = close(open->alias()); !s) return s;
    }
    files.push_back({area->base(), srcBase, nullptr, nullptr});
  }
  // The open indexes stay marked from here until reindex() has replaced each by a fresh build.
  std::size_t begun = 0;
  auto endChanges = [&] {
    for (std::size_t i = 0; i < begun; ++i)
      (void)parts[i].first->endTableChange(std::vector<bool>(parts[i].first->indexCount(), false));
  };
  for (; begun < parts.size(); ++begun) {
    if (Status s = parts[begun].first->beginTableChange(); !s) return endChanges(), s;
  }
  if (Status s = replaceTablesTogether(fs_, &files); !s) return endChanges(), s;
  Status first = Status::success();
  for (std::size_t i = 0; i < parts.size(); ++i) {
    WorkArea& area = *parts[i].first;
    area.adoptFiles(std::move(files[i].dbf), std::move(files[i].memo));
    Status s = area.reindex(progress);
    if (s) s = area.goTop();
    if (!s && first) first = s;
  }
  return first;
}

Status Engine::pack(WorkArea& area, const Progress& progress) {
  if (Status s = needExclusive(area, "packing"); !s) return s;
  std::string temp = area.base() + ".new";
  if (Status s = writeCopy(area, temp, nullptr, progress); !s) return s;
  return removeCopyOnFailure(fs_, area.base(), temp, replaceTable(area, temp, progress));
}

Status Engine::sortInPlace(WorkArea& area, const std::vector<std::string>& on, const Progress& progress) {
  if (Status s = needExclusive(area, "sorting"); !s) return s;
  std::string temp = area.base() + ".new";
  if (Status s = sortTo(area, temp, on, progress); !s) return s;
  return removeCopyOnFailure(fs_, area.base(), temp, replaceTable(area, temp, progress));
}

Status Engine::zap(WorkArea& area) {
  if (Status s = needExclusive(area, "emptying"); !s) return s;
  std::string temp = area.base() + ".new";
  const std::vector<std::uint32_t> none;
  if (Status s = writeCopy(area, temp, &none, {}); !s) return s;
  return removeCopyOnFailure(fs_, area.base(), temp, replaceTable(area, temp));
}

}  // namespace kv::table
