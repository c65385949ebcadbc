/*
 * Holds one current record of a table in a buffer and answers for its fields, by name or number,
 * to callers and to expressions. Changes go into the buffer, with memo texts kept aside in
 * pendingMemos_, and reach the table only when flushIfDirty() writes them. Filters, index keys and
 * scans look at other records through a RecordSource pointed at their bytes, which leaves the
 * buffer alone. After a move, afterMove() evaluates each relation on the current record and
 * positions the child area by the result.
 */
#include "table/work_area.h"

#include <algorithm>

#include "table/engine.h"
#include "table/record_keys.h"
#include "table/table_check.h"
#include "values/number_format.h"

namespace kv::table {

using values::Value;

// Field values of one record's bytes for expressions; memo texts are read only when asked for.
class WorkArea::RecordSource final : public values::FieldSource {
 public:
  explicit RecordSource(const WorkArea& area) : area_(area) {}
  // The string is borrowed, not copied: it must stay alive until the source is pointed elsewhere
  // or no longer used.
  void point(const std::string* bytes) { bytes_ = bytes; }
  std::optional<Value> field(std::string_view upperName) const override {
    auto it = area_.fieldByName_.find(std::string(upperName));
    if (it == area_.fieldByName_.end()) return std::nullopt;
    const std::string& bytes = bytes_ ? *bytes_ : area_.buffer_;
    const FieldDef& f = area_.fields()[static_cast<std::size_t>(it->second)];
    if (f.type == 'M') {
      std::string text;
      // A memo that cannot be read gives the same answer as an unknown field name, because this
      // interface has no way to return a status.
      if (!area_.memoText(it->second, bytes, &text)) return std::nullopt;
      return Value(std::move(text));
    }
    // Bytes of another length than the table's records cannot be cut by field offsets, so the
    // field reads as blank.
    if (bytes.size() != area_.dbf_->recordLength()) return blankValue(f);
    return decodeField(f, std::string_view(bytes).substr(area_.dbf_->fieldOffset(static_cast<std::size_t>(it->second)),
                                                         static_cast<std::size_t>(f.width)));
  }

 private:
  const WorkArea& area_;
  const std::string* bytes_ = nullptr;  // null: the area's buffer
};

// The record source keeps only a reference to this area, so it can be made before the field map
// and the buffer are filled.
WorkArea::WorkArea(Engine& engine, std::string alias, std::string base, std::unique_ptr<DbfFile> dbf,
                   std::unique_ptr<MemoFile> memo, bool shared, std::size_t indexCachePages)
    : engine_(engine),
      alias_(std::move(alias)),
      base_(std::move(base)),
      dbf_(std::move(dbf)),
      memo_(std::move(memo)),
      shared_(shared),
      source_(std::make_unique<RecordSource>(*this)),
      indexCachePages_(indexCachePages) {
  dbf_->setShared(shared_);
  for (std::size_t i = 0; i < dbf_->fields().size(); ++i) fieldByName_[dbf_->fields()[i].name] = static_cast<int>(i);
  buffer_ = dbf_->blankRecord();
}

// Defined here because destroying the unique_ptr to RecordSource needs the complete type, which
// only this source file has.
WorkArea::~WorkArea() = default;

const values::FieldSource& WorkArea::fieldSource() const { return *source_; }

platform::LocalDate WorkArea::today() const { return engine_.today(); }

int WorkArea::fieldIndex(std::string_view name) const {
  // The name is folded to upper case to match the map's keys; RecordSource::field does no folding
  // and expects an upper-case name.
  auto it = fieldByName_.find(upperAscii(name));
  return it == fieldByName_.end() ? -1 : it->second;
}

// Drops everything that belonged to the old files. Unsaved changes are discarded, not written, so
// a caller who wants them must flush before this. If dirty_ stayed set, the next flushIfDirty()
// would write the old table's bytes into the new one. The field map is rebuilt because the new
// table's fields may differ.
void WorkArea::adoptFiles(std::unique_ptr<DbfFile> dbf, std::unique_ptr<MemoFile> memo) {
  lockedRecords_.clear();
  fileLocked_ = appendLocked_ = false;
  dbf_ = std::move(dbf);
  memo_ = std::move(memo);
  if (memo_) memo_->setClock(engine_.clock());
  dbf_->setShared(shared_);
  fieldByName_.clear();
  for (std::size_t i = 0; i < dbf_->fields().size(); ++i) fieldByName_[dbf_->fields()[i].name] = static_cast<int>(i);
  pendingMemos_.clear();
  dirty_ = false;
  batch_.clear();
  setEof();
}

Status WorkArea::flushIfDirty() { return dirty_ ? write() : Status::success(); }

// Runs after the current record has changed. Each expression reads this area's buffer through
// source_, and its value becomes the key the child seeks in its index. The first error ends the
// loop, leaving later relations where they were.
Status WorkArea::afterMove() {
  for (auto& rel : relations_) {
    values::EvalContext ctx{source_.get(), engine_.dates()};
    std::string error;
    Value v = rel.expr.eval(ctx, &error);
    if (!error.empty()) return Status::invalid("relation of " + alias_ + ": " + error);
    // A text is used at its own length; other values are turned into key text with a width of 20.
    std::string key = v.isText() ? v.text() : keyText(v, 20);
    if (eof_) {
      // The child's unsaved change is written while its record is still the current one. The call
      // to the child's own afterMove() then carries the end-of-file state on to the areas related
      // to it.
      if (Status s = rel.child->flushIfDirty(); !s) return s;
      rel.child->setEof();
      rel.child->found_ = false;
      if (Status s = rel.child->afterMove(); !s) return s;
      continue;
    }
    if (Status s = rel.child->seek(key, SeekMode::Partial); !s) return s;
  }
  return Status::success();
}

// Redirects the shared source_ to the given bytes for one evaluation. It must point back to the
// buffer before any return, even after an error, since afterMove() relies on that and the bytes
// may not outlive this call.
Status WorkArea::evaluate(const values::Expression& expr, const std::string& bytes, const std::string& what,
                          Value* out) const {
  source_->point(&bytes);
  values::EvalContext ctx{source_.get(), engine_.dates()};
  std::string error;
  *out = expr.eval(ctx, &error);
  source_->point(nullptr);
  if (!error.empty()) return Status::invalid(what + ": " + error);
  return Status::success();
}

// The key comes from the bytes passed in, so the caller chooses which version of a record it is
// for.
Status WorkArea::keyOf(const OpenIndex& ix, const std::string& bytes, std::string* key) const {
  Value v;
  if (Status s = evaluate(*ix.expr, bytes, "index " + ix.file->path(), &v); !s) return s;
  *key = keyText(v, ix.file->keyWidth());
  return Status::success();
}

// --- fields ---------------------------------------------------------------------------------

Status WorkArea::memoText(int field, const std::string& bytes, std::string* out, MemoFile::Reader* through) const {
  // Compared by address, not content: pending texts belong to the buffer alone, and an equal copy
  // of it gets the text its stored reference points at.
  if (&bytes == &buffer_) {
    auto it = pendingMemos_.find(field);
    if (it != pendingMemos_.end()) {
      *out = it->second;
      return Status::success();
    }
  }
  out->clear();
  if (bytes.size() != dbf_->recordLength()) return Status::success();
  const std::string_view ref = std::string_view(bytes).substr(dbf_->fieldOffset(static_cast<std::size_t>(field)), 10);
  std::uint32_t block = 0;
  if (Status s = parseMemoReference(ref, &block); !s)
    return Status::corrupt("table " + dbf_->path() + " is damaged: " + s.message());
  // Tested before the memo file is, so a record without a text reads as empty even when that file
  // is missing.
  if (block == 0) return Status::success();
  if (!memo_) return Status::corrupt("memo file " + base_ + ".dbt is missing");
  // A caller's own reader bypasses the batch, neither using nor filling the texts it keeps.
  if (through) return through->read(block, out);
  if (batch_.empty()) return memo_->read(block, out);
  if (const std::string* kept = batch_.memo(block)) {
    *out = *kept;
    return Status::success();
  }
  // A single look at a memo reads just that text, without fetching those of the whole batch.
  if (!batch_.askedBefore(field)) return memo_->read(block, out);
  // A pass showing this field: the texts of every record of the batch, read together.
  const std::size_t at = dbf_->fieldOffset(static_cast<std::size_t>(field));
  std::vector<std::uint32_t> blocks;
  // Records with an unreadable reference are passed over here; the error comes up when that
  // record's own memo is asked for.
  batch_.forEachRecord([&](std::string_view record) {
    std::uint32_t b = 0;
    if (record.size() == dbf_->recordLength() && parseMemoReference(record.substr(at, 10), &b) && b != 0 &&
        !batch_.memo(b))
      blocks.push_back(b);
  });
  // The bytes asked about need not be a record of the batch, so their block is added if absent.
  // With 9, 4, 9 gathered and 7 asked for, the list ends as 4, 7, 9.
  if (std::find(blocks.begin(), blocks.end(), block) == blocks.end()) blocks.push_back(block);
  // Sorting brings equal numbers together, which std::unique needs to remove every duplicate.
  std::sort(blocks.begin(), blocks.end());
  blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
  std::vector<std::string> texts;
  if (memo_->readMany(blocks, &texts)) {
    for (std::size_t i = 0; i < blocks.size(); ++i) batch_.keepMemo(blocks[i], std::move(texts[i]));
  } else {
    // A damaged text is its own record's to report: the others are read one by one.
    for (std::uint32_t b : blocks)
      if (std::string text; memo_->read(b, &text)) batch_.keepMemo(b, std::move(text));
  }
  if (const std::string* kept = batch_.memo(block)) {
    *out = *kept;
    return Status::success();
  }
  // Reached when the wanted text was not kept, for instance because its read failed above; reading
  // it again gives the caller the status for this very block.
  return memo_->read(block, out);
}

Status WorkArea::get(int field, Value* out) const {
  if (field < 0 || field >= static_cast<int>(fields().size()))
    return Status::invalid(alias_ + ": no field number " + std::to_string(field));
  const FieldDef& f = fields()[static_cast<std::size_t>(field)];
  if (f.type == 'M') {
    std::string text;
    if (Status s = memoText(field, buffer_, &text); !s) return s;
    *out = Value(std::move(text));
    return Status::success();
  }
  *out = decodeField(f, std::string_view(buffer_).substr(dbf_->fieldOffset(static_cast<std::size_t>(field)),
                                                         static_cast<std::size_t>(f.width)));
  return Status::success();
}

Status WorkArea::get(std::string_view name, Value* out) const {
  int i = fieldIndex(name);
  if (i < 0) return Status::invalid(alias_ + ": no field " + std::string(name));
  return get(i, out);
}

// Any failure, be it an unknown name or a damaged memo, comes back as a default Value; use get()
// where the reason matters.
Value WorkArea::value(std::string_view name) const {
  Value v;
  if (!get(name, &v)) return Value();
  return v;
}

// A memo's text goes into memos and the reference in bytes stays as it was. A value that is not
// text makes the memo empty. Other fields are overwritten in place, so encodeField must return
// exactly the field's width or every later field would shift.
void WorkArea::place(int field, const Value& value, std::string* bytes, std::map<int, std::string>* memos) const {
  const FieldDef& f = fields()[static_cast<std::size_t>(field)];
  if (f.type == 'M') {
    (*memos)[field] = value.isText() ? value.text() : std::string();
  } else {
    bytes->replace(dbf_->fieldOffset(static_cast<std::size_t>(field)), static_cast<std::size_t>(f.width),
                   encodeField(f, value));
  }
}

Status WorkArea::put(int field, const Value& value) {
  if (readOnly()) return Status::invalid("table " + dbfPath() + " is open read-only");
  if (eof_) return Status::invalid(alias_ + ": no current record to change");
  if (field < 0 || field >= static_cast<int>(fields().size()))
    return Status::invalid(alias_ + ": no field number " + std::to_string(field));
  place(field, value, &buffer_, &pendingMemos_);
  // From here flushIfDirty() has something to write; nothing has reached the table yet.
  dirty_ = true;
  bufferAtCursor_ = false;
  return Status::success();
}

Status WorkArea::putStored(int field, std::string_view stored) {
  if (readOnly()) return Status::invalid("table " + dbfPath() + " is open read-only");
  if (eof_) return Status::invalid(alias_ + ": no current record to change");
  if (field < 0 || field >= static_cast<int>(fields().size()))
    return Status::invalid(alias_ + ": no field number " + std::to_string(field));
  const FieldDef& f = fields()[static_cast<std::size_t>(field)];
  // The width must match exactly: in a field 8 wide, 7 bytes would leave the last old character
  // standing and 9 would run into the next field. Memo fields are refused because their bytes are
  // a block reference, not the text.
  if (f.type == 'M' || stored.size() != static_cast<std::size_t>(f.width))
    return Status::invalid(alias_ + ": stored bytes do not fit field " + f.name);
  buffer_.replace(dbf_->fieldOffset(static_cast<std::size_t>(field)), stored.size(), stored);
  dirty_ = true;
  bufferAtCursor_ = false;
  return Status::success();
}

Status WorkArea::put(std::string_view name, const Value& value) {
  int i = fieldIndex(name);
  if (i < 0) return Status::invalid(alias_ + ": no field " + std::string(name));
  return put(i, value);
}

// Passes the visible records to the callback in record order until it returns false, which still
// counts as success. The buffer is flushed first so that the pass reads the current record's
// changes too. The count is taken once, so records appended during the pass are not visited.
Status WorkArea::scanVisible(const std::function<bool(std::uint32_t, const values::FieldSource&)>& each) {
  if (Status s = flushIfDirty(); !s) return s;
  std::uint32_t count = 0;
  if (Status s = dbf_->recordCount(&count); !s) return s;
  // A source of its own leaves source_ on the buffer while the callback runs. It is valid only
  // during each call, as bytes is reused for the next record.
  RecordSource src(*this);
  std::string bytes;
  BulkReader reader(*dbf_);
  for (std::uint32_t r = 1; r <= count; ++r) {
    if (Status s = reader.read(r, &bytes); !s) return s;
    if (!visibleBytes(bytes)) continue;
    src.point(&bytes);
    if (!each(r, src)) break;
  }
  return Status::success();
}

// --- filter -------------------------------------------------------------------------------

void WorkArea::setFilter(std::function<bool(const values::FieldSource&)> keep) { filter_ = std::move(keep); }

// Deleted records are turned away first, so the filter never gets one; without a filter every
// undeleted record is visible.
bool WorkArea::visibleBytes(const std::string& bytes) const {
  if (!undeleted(bytes)) return false;
  if (!filter_) return true;
  RecordSource record(*this);
  record.point(&bytes);
  return filter_(record);
}

// --- relations ------------------------------------------------------------------------------

Status WorkArea::setRelation(WorkArea* child, std::string_view expression) {
  if (!child || child == this) return Status::invalid(alias_ + ": a relation needs another work area");
  // afterMove() positions the child by a key, which needs an index in use there.
  if (child->order() == 0) return Status::invalid(child->alias() + ": a related table needs an index");
  std::vector<std::string> known;
  for (const auto& f : fields()) known.push_back(f.name);
  std::string error;
  auto expr = values::Expression::compile(expression, &error, &known);
  if (!expr) return Status::invalid("relation of " + alias_ + ": " + error);
  // The child is held by plain pointer and not owned, so dropRelationsTo() must run before that
  // area is destroyed.
  relations_.push_back({child, *expr});
  // Positions the child at once; the relation stays set even if this reports an error.
  return afterMove();
}

void WorkArea::clearRelations() { relations_.clear(); }

void WorkArea::dropRelationsTo(const WorkArea* child) {
  // erase() returns the element after the removed one, so the iterator advances only when nothing
  // was erased; relations to B, B, C lose both B entries.
  for (auto it = relations_.begin(); it != relations_.end();) it = it->child == child ? relations_.erase(it) : it + 1;
}

}  // namespace kv::table
