// The index management of a work area (declared in work_area.h): opening its index files, building
// and rebuilding them from the table, the order, and the change protocol that keeps the table and
// its indexes in step (see "Table and indexes in step" in work_area.h).
#include "table/work_area.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "platform/parallel.h"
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

Status WorkArea::buildIndex(OpenIndex& ix, const Progress& progress) { return buildIndexes({&ix}, progress); }

// Several indexes of one table are built by one pass over it: each record is read once and gives
// the key of every index. The records go by in chunks; each index takes the keys of a chunk into
// its own loader (sorting and spilling its batches) while the next chunk is read, and at the end
// each loader is merged into its file. For several indexes, on the real file system, with keys
// that only copy field bytes, these are jobs run at once (platform/parallel.h); otherwise the
// same jobs run one after another, in a fixed order. The loaders share the one budget of a single build, so the memory
// of the pass is that of building one index.
Status WorkArea::buildIndexes(const std::vector<OpenIndex*>& list, const Progress& progress) {
  // In shared use another station may change an index while the table is read: its change
  // counter, read first, lets the build refuse to undo that (see index_file.cpp); then the table
  // is read again for the indexes that raced, a few times at most, and at last built regardless.
  constexpr int kAttempts = 4;
  constexpr std::uint32_t kChunkRecords = 4096;
  std::vector<OpenIndex*> left = list;
  for (int attempt = 1; !left.empty(); ++attempt) {
    const std::size_t n = left.size();
    std::vector<std::uint64_t> counters(n, 0);
    if (shared_ && attempt < kAttempts)
      for (std::size_t i = 0; i < n; ++i)
        if (left[i]->file->refresh()) counters[i] = left[i]->file->changeCounter();
    TableState state;
    if (Status s = tableState(&state); !s) return s;
    std::uint32_t count = state.records;
    // In a transaction its appends, past the header's count until the commit, are built in too.
    if (dbf_->countHeld())
      if (Status s = dbf_->recordCount(&count); !s) return s;
    auto& fs = engine_.fileSystem();
    std::vector<std::optional<RecordKeys>> keys(n);
    bool together = n > 1 && fs.concurrent();
    std::size_t perRecord = 0;
    for (std::size_t i = 0; i < n; ++i) {
      IndexFile& file = *left[i]->file;
      if (Status s =
              RecordKeys::compile(*dbf_, memo_.get(), file.expression(), engine_.dates(), &keys[i], file.keyWidth());
          !s)
        return Status::invalid("index " + file.path() + ": " + s.message());
      together = together && keys[i]->copiesFields();
      perRecord += IndexFile::BulkLoader::bytesPerEntry(file.keyWidth());
    }
    // The budget shared so that every loader's batch holds the same records: the batches are
    // then sorted during the same chunk, side by side.
    const std::size_t batch = IndexFile::BulkLoader::kDefaultBudget / std::max<std::size_t>(1, perRecord);
    std::vector<IndexFile::BulkLoader> loaders;
    loaders.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      IndexFile& file = *left[i]->file;
      loaders.emplace_back(file.keyWidth(), fs, file.path(),
                           batch * IndexFile::BulkLoader::bytesPerEntry(file.keyWidth()));
      loaders.back().reserve(count);
      if (together) loaders.back().sortTogether();
    }
    // Runs job(0) .. job(jobs - 1): at once where that is safe, else one after another in order.
    auto runJobs = [&](std::size_t jobs, const std::function<Status(std::size_t)>& job) {
      std::vector<Status> done(jobs);
      if (together) {
        platform::runAll(jobs, [&](std::size_t i) { done[i] = job(i); });
      } else {
        for (std::size_t i = 0; i < jobs && (i == 0 || done[i - 1]); ++i) done[i] = job(i);
      }
      for (const Status& s : done)
        if (!s) return s;
      return Status::success();
    };
    // Two chunks: while the indexes take their keys from one, the next is read into the other.
    const std::size_t length = dbf_->recordLength();
    std::string chunks[2];
    auto readChunk = [&](std::uint32_t first, std::string* out) {
      return dbf_->readRecords(first, std::min(kChunkRecords, count - first + 1), out);
    };
    if (count > 0)
      if (Status s = readChunk(1, &chunks[0]); !s) return s;
    for (std::uint32_t first = 1, at = 0; first <= count; at ^= 1) {
      const std::string& chunk = chunks[at];
      const std::uint32_t records = static_cast<std::uint32_t>(chunk.size() / length);
      const std::uint32_t next = first + records;
      Status took = runJobs(n + 1, [&](std::size_t i) {
        if (i == n) return next <= count ? readChunk(next, &chunks[at ^ 1]) : Status::success();
        std::string key;
        for (std::uint32_t k = 0; k < records; ++k) {
          if (Status s = keys[i]->keyOf(std::string_view(chunk).substr(std::size_t(k) * length, length), &key); !s)
            return Status::invalid("index " + left[i]->file->path() + ": " + s.message());
          if (Status s = loaders[i].add(key, first + k); !s) return s;
        }
        return Status::success();
      });
      if (!took) return took;
      if (progress)
        for (std::uint32_t r = first; r < next; ++r) progress(static_cast<long>(r), static_cast<long>(count));
      first = next;
    }
    std::vector<char> raced(n, 0);
    Status built = runJobs(n, [&](std::size_t i) {
      bool r = false;
      Status s = left[i]->file->build(std::move(loaders[i]), state, counters[i], &r);
      raced[i] = r;
      return r ? Status::success() : s;
    });
    if (!built) return built;
    std::vector<OpenIndex*> again;
    for (std::size_t i = 0; i < n; ++i)
      if (raced[i]) again.push_back(left[i]);
    left = std::move(again);
  }
  return Status::success();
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
  std::vector<FreshIndex> one(1);
  one[0].path = path;
  one[0].expression = exprText;
  Status s = buildFresh(one, progress);
  *ix = std::move(one[0].ix);
  return s;
}

Status WorkArea::buildFresh(std::vector<FreshIndex>& fresh, const Progress& progress) {
  // A file named twice cannot be built twice at once under its one temporary name: then each is
  // built alone, in turn.
  for (std::size_t i = 0; i < fresh.size(); ++i)
    for (std::size_t j = i + 1; j < fresh.size(); ++j)
      if (fresh[i].path == fresh[j].path && fresh.size() > 1) {
        for (FreshIndex& f : fresh) {
          std::vector<FreshIndex> one(1);
          one[0].path = f.path;
          one[0].expression = f.expression;
          Status s = buildFresh(one, progress);
          f.ix = std::move(one[0].ix);
          if (!s) return s;
        }
        return Status::success();
      }
  auto& fs = engine_.fileSystem();
  // Built beside the old files and renamed into place, so a crash during the build never leaves
  // a half index under the real name; whatever fails, the temporary files not yet renamed go
  // (a half-built index keeps no space on a full disk).
  std::size_t made = 0, renamed = 0;
  auto failed = [&](Status s) {
    for (std::size_t i = renamed; i < made; ++i) {
      fresh[i].ix.file.reset();
      (void)fs.remove(fresh[i].path + ".new");
    }
    return s;
  };
  for (FreshIndex& f : fresh) {
    int width = 0;
    if (Status s = compileKey(f.path, f.expression, &f.ix, &width); !s) return failed(s);
    // A folder, device or pipe at the index's place is the user's: refused, never renamed over.
    if (Status s = refuseSpecialFile(fs, f.path, "index file"); !s) return failed(s);
    ++made;
    if (Status c =
            IndexFile::create(fs, f.path + ".new", f.expression, width, &f.ix.file, IndexFile::Visibility::Unseen);
        !c)
      return failed(c);
  }
  std::vector<OpenIndex*> all;
  for (FreshIndex& f : fresh) all.push_back(&f.ix);
  if (Status b = buildIndexes(all, progress); !b) return failed(b);
  for (FreshIndex& f : fresh) {
    const std::string temp = f.path + ".new";
    f.ix.file.reset();
    // The new file takes the owner, group and mode of the one it replaces, or of its table when
    // there is none yet, so that the users who share the folder keep their access to it.
    if (auto r = fs.keepIdentity(fs.exists(f.path) ? f.path : dbfPath(), temp); !r)
      return failed(Status::ioError(r.message));
    if (auto r = fs.rename(temp, f.path); !r) return failed(Status::ioError(r.message));
    ++renamed;
  }
  for (FreshIndex& f : fresh)
    if (Status s = IndexFile::open(fs, f.path, &f.ix.file); !s) return s;
  return Status::success();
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
  // The indexes to be built afresh are built first, together, by one pass over the table.
  std::vector<FreshIndex> fresh;
  std::vector<std::size_t> freshAt(defs.size(), SIZE_MAX);
  for (std::size_t i = 0; i < defs.size(); ++i) {
    if (!defs[i].rebuild || defs[i].expression.empty()) continue;
    freshAt[i] = fresh.size();
    fresh.push_back({indexPath(defs[i].name), defs[i].expression, {}});
  }
  if (!fresh.empty()) {
    if (Status s = buildFresh(fresh, progress); !s) return s;
  }
  std::vector<OpenIndex> opened;
  for (std::size_t i = 0; i < defs.size(); ++i) {
    OpenIndex ix;
    if (freshAt[i] != SIZE_MAX) {
      ix = std::move(fresh[freshAt[i]].ix);
      ix.cursor.emplace(makeCursor(*ix.file));
    } else if (Status s = openIndex(defs[i], progress, &ix); !s) {
      return s;
    }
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
  bufferAtCursor_ = false;
  std::vector<FreshIndex> fresh;
  for (auto& ix : indexes_) {
    fresh.push_back({ix.file->path(), ix.file->expression(), {}});
    ix.cursor.reset();
    ix.file->skipCloseSync();
    ix.file.reset();
  }
  if (fresh.empty()) return Status::success();
  Status built = buildFresh(fresh, progress);
  // After a failure the files are opened again as they are on disk (the old ones, still marked
  // for their rebuild, or those already renamed into place), so that the area stays usable; one
  // that cannot be opened stays closed.
  for (std::size_t i = 0; i < indexes_.size(); ++i) {
    OpenIndex& ix = indexes_[i];
    ix = std::move(fresh[i].ix);
    int width = 0;
    if (!built && !ix.file && compileKey(fresh[i].path, fresh[i].expression, &ix, &width))
      (void)IndexFile::open(engine_.fileSystem(), fresh[i].path, &ix.file);
    if (ix.file) ix.cursor.emplace(makeCursor(*ix.file));
  }
  return built;
}

}  // namespace kv::table
