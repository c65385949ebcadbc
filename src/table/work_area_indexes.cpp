// The index management of a work area (declared in work_area.h): opening its index files, building
// and rebuilding them from the table, the order, and the change protocol that keeps the table and
// its indexes in step (see "Table and indexes in step" in work_area.h).
#include "table/work_area.h"

#include "table/engine.h"
#include "table/index_build.h"
#include "table/record_keys.h"
#include "table/regular_file.h"

namespace kv::table {

using values::Value;

Status WorkArea::currentKey(int order, std::string* out) const {
  if (order < 1 || order > static_cast<int>(indexes_.size())) return Status::invalid(alias_ + ": no such index order");
  return keyOf(indexes_[static_cast<std::size_t>(order - 1)], buffer_, out);
}

// --- damaged indexes found in use -----------------------------------------------------------

Status WorkArea::indexStatus(OpenIndex& ix, Status s) {
  if (s.code() == Status::Code::Corrupt) damaged_ = &ix;
  return s;
}

Status WorkArea::repairDamaged() {
  OpenIndex* ix = damaged_;
  damaged_ = nullptr;
  // The rebuild writes the index: no read hold may stand over it.
  releaseReads();
  // The index file's contract: a damaged index is built again from its table. The area has not
  // moved (a failed move leaves the position as it was), so the caller makes the move again.
  return rebuildInPlace(*ix);
}

Status WorkArea::rebuildInPlace(OpenIndex& ix) {
  batch_.clear();
  ix.cursor.reset();
  bufferAtCursor_ = false;
  Status s = buildIndex(ix, rebuildProgress_);
  ix.cursor.emplace(makeCursor(*ix.file));
  return s;
}

// --- the change protocol ----------------------------------------------------------------------

Status WorkArea::tableState(TableState* out) { return dbf_->state(&out->records, &out->stamp); }

Status WorkArea::beginTableChange() {
  for (std::size_t i = 0; i < indexes_.size(); ++i) {
    OpenIndex& ix = indexes_[i];
    Status s = ix.file->beginTableChange();
    if (s.code() == Status::Code::Corrupt) {
      // Damaged (or left by a writer that died): the table has not changed yet, so built from it.
      s = rebuildInPlace(ix);
      if (s) s = ix.file->beginTableChange();
    }
    if (!s) {
      // Nothing changed yet: the marks made so far are cleared again.
      std::vector<bool> updated(indexes_.size(), false);
      for (std::size_t j = 0; j < i; ++j) updated[j] = true;
      (void)endTableChange(updated);
      return s;
    }
  }
  return Status::success();
}

Status WorkArea::endTableChange(const std::vector<bool>& updated) {
  Status first;
  auto now = [this](TableState* t) { return tableState(t); };
  for (std::size_t i = 0; i < indexes_.size(); ++i) {
    OpenIndex& ix = indexes_[i];
    if (!updated[i]) {
      ix.file->abandonTableChange();
      continue;
    }
    Status s = ix.file->endTableChange(now);
    if (s.code() == Status::Code::Corrupt) s = rebuildInPlace(ix);  // built from the table as it now is
    if (!s && first.isOk()) first = s;
  }
  return first;
}

// --- indexes --------------------------------------------------------------------------------

std::string WorkArea::indexPath(const std::string& name) const {
  std::string path = name;
  if (path.size() < 4 || path.substr(path.size() - 4) != ".kvx") path += ".kvx";
  if (path.find('/') != std::string::npos) return path;
  auto slash = base_.find_last_of('/');
  return slash == std::string::npos ? path : base_.substr(0, slash + 1) + path;
}

// Steps inside a page, and into the next leaf when it is at hand, need not look at the file: in
// exclusive use nobody else changes the index (and this open's own changes move the counter the
// cursor compares with), and in shared use the area's read holds check the file once per batch
// (see "Reads in batches" in work_area.h).
IndexFile::Cursor WorkArea::makeCursor(IndexFile& file) const {
  file.setShared(shared_);
  file.setClock(engine_.clock());
  if (indexCachePages_) file.setCacheLimit(indexCachePages_);
  auto c = file.cursor();
  c.setFollow(IndexFile::Cursor::Follow::AtHand);
  return c;
}

Status WorkArea::buildIndex(OpenIndex& ix, const Progress& progress) {
  // In shared use another station may change the index while the table is read: its change
  // counter, read first, lets the build refuse to undo that (see index_file.cpp); then the table
  // is read again, a few times at most, and at last built regardless.
  constexpr int kAttempts = 4;
  for (int attempt = 1;; ++attempt) {
    std::uint64_t counter = 0;
    if (shared_ && attempt < kAttempts && ix.file->refresh()) counter = ix.file->changeCounter();
    TableState state;
    if (Status s = tableState(&state); !s) return s;
    std::uint32_t count = state.records;
    // In a transaction its appends, past the header's count until the commit, are built in too.
    if (dbf_->countHeld())
      if (Status s = dbf_->recordCount(&count); !s) return s;
    std::optional<RecordKeys> keys;
    if (Status s =
            RecordKeys::compile(*dbf_, memo_.get(), ix.file->expression(), engine_.dates(), &keys, ix.file->keyWidth());
        !s)
      return Status::invalid("index " + ix.file->path() + ": " + s.message());
    IndexFile::BulkLoader loader(ix.file->keyWidth(), engine_.fileSystem(), ix.file->path());
    loader.reserve(count);
    std::string bytes, key;
    BulkReader reader(*dbf_);
    for (std::uint32_t r = 1; r <= count; ++r) {
      if (Status s = reader.read(r, &bytes); !s) return s;
      if (Status s = keys->keyOf(bytes, &key); !s)
        return Status::invalid("index " + ix.file->path() + ": " + s.message());
      if (Status s = loader.add(key, r); !s) return s;
      if (progress) progress(static_cast<long>(r), static_cast<long>(count));
    }
    bool raced = false;
    Status s = ix.file->build(std::move(loader), state, counter, &raced);
    if (!raced) return s;
  }
}

Status WorkArea::compileKey(const std::string& path, const std::string& exprText, OpenIndex* ix, int* width) {
  std::vector<std::string> known;
  for (const auto& f : fields()) known.push_back(f.name);
  std::string error;
  ix->expr = values::Expression::compile(exprText, &error, &known);
  if (!ix->expr) return Status::invalid("index " + path + ": " + error);
  // The key width follows the table's structure of today (a widened field widens its keys).
  Value v;
  if (Status s = evaluate(*ix->expr, dbf_->blankRecord(), "index " + path, &v); !s) return s;
  *width = v.isText() ? static_cast<int>(v.text().size()) : v.isDate() ? 8 : v.isLogical() ? 1 : 20;
  if (*width < 1) *width = 1;
  return Status::success();
}

Status WorkArea::buildFresh(const std::string& path, const std::string& exprText, const Progress& progress,
                            OpenIndex* ix) {
  int width = 0;
  if (Status s = compileKey(path, exprText, ix, &width); !s) return s;
  // A folder, device or pipe at the index's place is the user's: refused, never renamed over.
  if (Status s = refuseSpecialFile(engine_.fileSystem(), path, "index file"); !s) return s;
  // Built beside the old file and renamed into place, so a crash during the build never leaves
  // a half index under the real name.
  auto& fs = engine_.fileSystem();
  std::string temp = path + ".new";
  if (Status c = IndexFile::create(fs, temp, exprText, width, &ix->file, IndexFile::Visibility::Unseen); !c) {
    (void)fs.remove(temp);  // a half-built index keeps no space on a full disk
    return c;
  }
  if (Status b = buildIndex(*ix, progress); !b) {
    ix->file.reset();
    (void)fs.remove(temp);
    return b;
  }
  ix->file.reset();
  // The new file takes the owner, group and mode of the one it replaces, or of its table when
  // there is none yet, so that the users who share the folder keep their access to it.
  if (auto r = fs.keepIdentity(fs.exists(path) ? path : dbfPath(), temp); !r) {
    (void)fs.remove(temp);
    return Status::ioError(r.message);
  }
  if (auto r = fs.rename(temp, path); !r) {
    (void)fs.remove(temp);
    return Status::ioError(r.message);
  }
  return IndexFile::open(fs, path, &ix->file);
}

Status WorkArea::openIndex(const IndexSpec& def, const Progress& progress, OpenIndex* out) {
  std::string path = indexPath(def.name);
  auto& fs = engine_.fileSystem();
  std::unique_ptr<IndexFile> file;
  // The open's own lookup tells a missing file (on a network folder each lookup is a round trip).
  const bool afresh = def.rebuild && !def.expression.empty();
  Status s = afresh ? Status::notFound("index " + path + " is to be built afresh") : IndexFile::open(fs, path, &file);
  if (!afresh && s.code() == Status::Code::NotFound) s = Status::notFound("index " + path + " does not exist");
  if (s && !def.expression.empty() && file->expression() != def.expression) {
    file.reset();
    s = Status::corrupt("index " + path + " has another key expression");
  }
  OpenIndex ix{nullptr, std::nullopt, std::nullopt};
  if (s) {
    int width = 0;
    if (Status c = compileKey(path, file->expression(), &ix, &width); !c) return c;
    // Without an expression the caller takes the file as it is.
    if (def.expression.empty() || width == file->keyWidth()) {
      ix.file = std::move(file);
      ix.file->setClock(engine_.clock());
    } else {
      // Built before the table's structure changed (an upgrade cut off before its reorganisation).
      file.reset();
      s = Status::corrupt("index " + path + " holds keys of another width than its table gives");
    }
  }
  if (s && !def.expression.empty()) {
    // Left behind by its table: a change of the table cut off (the mark of a writer that died),
    // or a table changed by another program (not in the state the index remembers). A live
    // writer's mark is trusted: its state lags behind the change it is making.
    IndexFile::TableMatch match = IndexFile::TableMatch::Agrees;
    Status m = ix.file->matchTable([this](TableState* t) { return tableState(t); }, &match);
    if (!m && m.code() != Status::Code::Corrupt) return m;
    if (!m || match == IndexFile::TableMatch::Interrupted || match == IndexFile::TableMatch::Behind) {
      if (Status b = buildIndex(ix, progress); !b) return b;
    }
  }
  if (!s) {
    bool rebuild = !def.expression.empty() && (s.code() == Status::Code::NotFound || s.code() == Status::Code::Corrupt);
    if (!rebuild) return s;
    // Missing or damaged: built afresh.
    if (Status b = buildFresh(path, def.expression, progress, &ix); !b) return b;
  }
  ix.cursor.emplace(makeCursor(*ix.file));
  *out = std::move(ix);
  return Status::success();
}

Status WorkArea::setIndexes(const std::vector<IndexSpec>& defs, const Progress& progress) {
  if (journal_) return Status::invalid(alias_ + ": the index files cannot change while a transaction runs");
  if (Status s = flushIfDirty(); !s) return s;
  releaseReads();  // of a file about to close
  rebuildProgress_ = progress;
  std::vector<OpenIndex> opened;
  for (const auto& def : defs) {
    OpenIndex ix;
    if (Status s = openIndex(def, progress, &ix); !s) return s;
    opened.push_back(std::move(ix));
  }
  indexes_ = std::move(opened);
  order_ = indexes_.empty() ? 0 : 1;
  batch_.clear();
  bufferAtCursor_ = false;
  return Status::success();
}

Status WorkArea::setOrder(int order) {
  if (order < 0 || order > static_cast<int>(indexes_.size()))
    return Status::invalid(alias_ + ": no index order " + std::to_string(order));
  order_ = order;
  bufferAtCursor_ = false;
  batch_.clear();
  return Status::success();
}

Status WorkArea::reindex(const Progress& progress) {
  if (Status s = flushIfDirty(); !s) return s;
  batch_.clear();
  for (auto& ix : indexes_) {
    std::string path = ix.file->path();
    std::string expr = ix.file->expression();
    ix.cursor.reset();
    ix.file->skipCloseSync();
    ix.file.reset();
    if (Status b = buildFresh(path, expr, progress, &ix); !b) return b;
    ix.cursor.emplace(makeCursor(*ix.file));
  }
  bufferAtCursor_ = false;
  return Status::success();
}

}  // namespace kv::table
