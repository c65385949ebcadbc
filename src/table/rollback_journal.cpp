// Transactions on a table: many changes (appends, record changes, deletions, with their memo texts
// and index entries) that stand together or not at all, made in place.
//
// Design note
// - Why a rollback journal: a single change is safe on its own (the marks of index_file.cpp, the
//   append order of dbf_file.h), but an import of a hundred rows or a rename across many records
//   can be cut anywhere between two of them. Copying the table and swapping it in (table_replace.h)
//   makes that safe but costs the whole table per change, needs exclusive use and replaces the
//   files (inode, owner and mode with them). Here the files are changed where they are; before a
//   byte range of the .dbf, the .dbt or an index file is first changed, its old bytes (and the
//   file's size at the first change) go into "<table>.kvu" beside the table and that is synced.
//   Commit: every changed file is synced, then the journal is made void and removed. A kill or a
//   power loss at any moment leaves either a void or missing journal (the changes are complete and
//   synced) or a live one, which puts back every old byte and cuts every file to its old size: the
//   table as it was before the transaction, indexes and all. A file of which only the size was
//   noted and that did not grow is left alone.
// - What is saved: only bytes inside the file as the transaction found it, each range once (the
//   oldest bytes are the ones to put back); bytes past the old size need nothing, the cut removes
//   them. Ranges are the ranges written, not pages: a record next to one the transaction changes
//   may be another station's (see the locks below), and a rollback puts back only what this
//   transaction changed.
// - Layout (little-endian): header "KVU2", u64 length of the valid journal, u32 checksum of the
//   12 bytes before it and the names, then the names, each a u16 length and its bytes: the table's
//   (its .dbf without folder and extension), its group's leader ("" alone or leading), a u16 count
//   and the followers (in the leader's). Then entries: u8 kind ('S' a file's size at its first change, 'P' old
//   bytes), u16 name length, the file's plain name, u64 size or offset, u32 byte count, the bytes,
//   u32 checksum of the entry seeded with its place in the journal (summed eight bytes at a time;
//   a journal headed "KVU1", left by an earlier program, sums a byte at a time and is read as
//   well). An append writes its entries,
//   syncs, then writes the header's new length and syncs again, and only then is the file itself
//   changed: bytes past the header's length are a torn append whose change never happened, and are
//   ignored; a checksum that fails inside the length is damage.
// - Syncs: the creation writes the header and the size of every file the transaction may change
//   ('S' entries, inside the header's length) in one write, so that a write past a file's old end
//   needs no entry of its own. A lone table's journal is synced by its first append (the append's
//   first sync covers the creation too) or, when a write past an old end comes first, just before
//   it. A journal under which no file changed is only removed by a commit or a rollback. A group's
//   journals are synced at their creation (see "Several tables"), and its leader's is made void at
//   the commit even when its own table did not change. Writes that are known ahead (an
//   import's: the header's count, the end mark, the memo file's next free block, the index pages
//   the inserts write) go in as one append, one pair of syncs. The table files' own syncs wait for
//   the commit (JournaledFile), which syncs each changed file once: before the journal is made
//   void a crash rolls everything back, so an earlier sync of a table file makes nothing safer.
//   Those syncs, of every table of the transaction, go together (syncChangedFiles): they need no
//   order among themselves, only all of them before the void, so every file's writing is started
//   first and the syncs then wait for it, where one sync after another would each start its own
//   writing and its own commit of the file system's journal. The journal's later syncs (the header's new length after
//   an append, the void) are of writes in place inside a size already durable: data syncs, without the file's times.
// - Invariants: (1) no byte of a table file is changed in a transaction before its old value is in
//   the synced journal within its length; (2) the journal is void only after every changed file was
//   synced; (3) the journal names only its own table's files: "<table>.dbf"/".dbt" (either case) and
//   index files (".kvx"), each a plain name in the table's folder, the rule of the replacement
//   journal (table_replace.cpp). A journal that fails any check, names another table, or is no plain
//   file is refused with a message naming it and is never applied: a journal can be written by
//   anybody who can write the folder, and a plain read of the table rolls it back.
// - Visibility: appends of a transaction are made past the header's record count (dbf_file.h,
//   holdCount) and counted at the commit, in one header write under the append lock, which the
//   transaction holds from its start to its end: other stations see the new records all at once.
//   Records the transaction changes stay locked by it until its end, so no screen edits them
//   meanwhile; a reader between two changes may see a changed record before the commit, as it may
//   today. The index files keep the change protocol of index_file.cpp per change; at the commit the
//   indexes are marked once more around the header write, so that the table state they remember is
//   the committed one.
// - Several tables (Engine::beginTransaction): one journal per table, the last table leading. The
//   leader's journal, naming its followers, is written first; each follower's names the leader.
//   Commit syncs every file of every table, then voids the leader's journal: that is the commit
//   point of the group; the followers' journals are then voided and removed. A follower's journal
//   counts only while its leader's journal is live and names it; otherwise the group committed
//   and it is removed unapplied (it also never undoes anything of a journal it does not belong
//   to). The leader's rollback first rolls back every follower whose journal names it, so no
//   follower is left counted as committed when the leader's journal goes.
// - Locks (on lock bytes of the .dbf, dbf_file.h):
//   transaction byte: held exclusively by a transaction from its begin until its end (a crashed
//     holder's lock dies with it), and shared by every single change of another station for the
//     length of that change (WorkArea's change guard), so that no other station changes the files
//     while a transaction's journal holds their old bytes: a rollback would undo that change too.
//     So the journal beside a table whose transaction byte can be had is a dead one's.
//   recovery byte: held exclusively by the station that rolls a dead journal back, taken before
//     the transaction byte. An open that finds a journal (recoverTable) waits for the recovery
//     byte, then tries the transaction byte: busy means a live transaction (its journal is not hot;
//     the open goes on), free means a dead one, rolled back there and then by this station alone.
//     A station that already has the table open meets a dead journal when it takes the transaction
//     byte for a change (recoverHeld) and rolls it back the same way.
//   Index files are put back under their exclusive tree lock, so a reader in another station sees
//   them whole, before or after; their change counter is then moved on, so that no station's page
//   cache of the dead transaction's pages is ever taken for the restored file's.
// - In the program, the journal keeps its bytes in the file only: what it holds in memory is the
//   list of ranges saved, a few numbers per range.
#include "table/rollback_journal.h"

#include <algorithm>
#include <chrono>

#include "platform/clock.h"
#include "platform/path_names.h"
#include "table/byte_order.h"
#include "table/dbf_file.h"
#include "table/index_page.h"
#include "table/regular_file.h"

namespace kv::table {

using platform::folderOf;
using platform::nameOf;
using platform::plainName;

namespace {

// Journals are written in the second layout; the first (entries summed a byte at a time) is still
// read, so that a journal an earlier program left is rolled back all the same.
constexpr char kMagic[4] = {'K', 'V', 'U', '2'};
constexpr char kMagicBytewise[4] = {'K', 'V', 'U', '1'};
constexpr std::size_t kLengthAt = 4, kHeaderSumAt = 12, kNameAt = 16;

bool endsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

std::uint32_t fnv(const char* data, std::size_t n, std::uint64_t seed) {
  std::uint64_t h = 1469598103934665603ull ^ (seed * 1099511628211ull);
  for (std::size_t i = 0; i < n; ++i) {
    h ^= static_cast<unsigned char>(data[i]);
    h *= 1099511628211ull;
  }
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

// The entries' checksum of the second layout: the same work eight bytes at a time, so that
// summing the old pages of an import is no longer the larger part of saving them.
std::uint32_t wordSum(const char* data, std::size_t n, std::uint64_t seed) {
  std::uint64_t h = 0x6a09e667f3bcc909ull ^ (seed * 0x9E3779B97F4A7C15ull);
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    h = (h ^ get64(data + i)) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
  }
  for (; i < n; ++i) h = (h ^ static_cast<unsigned char>(data[i])) * 1099511628211ull;
  h ^= n;
  h *= 0xBF58476D1CE4E5B9ull;
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

// The header's names: the table's, its group's leader ("" for none) and its followers.
struct Names {
  std::string table, leader;
  std::vector<std::string> followers;
};

void putName(std::string* out, const std::string& name) {
  char len[2];
  put16(len, static_cast<std::uint16_t>(name.size()));
  out->append(len, 2);
  out->append(name);
}

std::string encodeNames(const Names& n) {
  std::string out;
  putName(&out, n.table);
  putName(&out, n.leader);
  char count[2];
  put16(count, static_cast<std::uint16_t>(n.followers.size()));
  out.append(count, 2);
  for (const auto& f : n.followers) putName(&out, f);
  return out;
}

// Reads the names at *at (advanced past them); false when they are cut off.
bool decodeNames(const std::string& text, std::size_t* at, Names* n) {
  auto name = [&](std::string* out) {
    if (*at + 2 > text.size()) return false;
    const std::size_t len = get16(text.data() + *at);
    if (*at + 2 + len > text.size()) return false;
    *out = text.substr(*at + 2, len);
    *at += 2 + len;
    return true;
  };
  if (!name(&n->table) || !name(&n->leader) || *at + 2 > text.size()) return false;
  std::size_t count = get16(text.data() + *at);
  *at += 2;
  n->followers.resize(count);
  for (auto& f : n->followers)
    if (!name(&f)) return false;
  return true;
}

std::uint32_t headerSum(const char* head, std::string_view names) {
  return fnv(head, kHeaderSumAt, 0x4b5655) ^ fnv(names.data(), names.size(), 0x4e414d45);
}

// An entry's fixed part before its bytes: kind, name length, name, size or offset, byte count.
void appendEntryHead(std::string* out, char kind, const std::string& name, std::uint64_t a, std::size_t n) {
  char fixed[1 + 2 + 8 + 4];
  fixed[0] = kind;
  put16(fixed + 1, static_cast<std::uint16_t>(name.size()));
  out->append(fixed, 3);
  out->append(name);
  put64(fixed + 3, a);
  put32(fixed + 11, static_cast<std::uint32_t>(n));
  out->append(fixed + 3, 12);
}

// Closes the entry that starts at from in out (its bytes in place): its checksum, seeded with its
// place at in the journal.
void appendEntrySum(std::string* out, std::size_t from, std::uint64_t at) {
  char sum[4];
  put32(sum, wordSum(out->data() + from, out->size() - from, at));
  out->append(sum, 4);
}

std::string entry(char kind, const std::string& name, std::uint64_t a, std::string_view bytes, std::uint64_t at) {
  std::string e;
  appendEntryHead(&e, kind, name, a, bytes.size());
  e.append(bytes);
  appendEntrySum(&e, 0, at);
  return e;
}

// One of table t's files: its .dbf or .dbt, or an index file in its folder.
bool tableFile(const std::string& t, const std::string& name) {
  if (!plainName(name)) return false;
  for (const char* ext : {".dbf", ".DBF", ".dbt", ".DBT"})
    if (name == t + ext) return true;
  return name.size() > 4 && endsWith(name, ".kvx");
}

// A name from a journal as a message may show it.
std::string shown(const std::string& name) {
  std::string out = name.substr(0, 200);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return out;
}

Status waitLock(platform::Clock& clock, platform::File& f, std::uint64_t byte, bool exclusive,
                std::chrono::milliseconds wait, const std::string& busy) {
  const std::int64_t deadline = clock.steadyUs() + std::chrono::microseconds(wait).count();
  int pause = 1;
  for (;;) {
    switch (f.lock(byte, 1, exclusive)) {
      case platform::LockResult::Granted: return Status::success();
      case platform::LockResult::Error: return Status::ioError("cannot lock " + f.path());
      case platform::LockResult::Busy: break;
    }
    if (clock.steadyUs() >= deadline) return Status::busy(busy);
    clock.sleepMs(pause);
    pause = std::min(pause * 2, 50);
  }
}

constexpr std::chrono::milliseconds kRecoveryWait{60'000};
constexpr std::chrono::milliseconds kChangeWait{2'000};

// What a journal holds, read and checked.
struct Parsed {
  Names names;
  struct File {
    std::string name;
    std::uint64_t size = 0;
    std::vector<std::pair<std::uint64_t, std::string>> saved;
  };
  std::vector<File> files;
  bool isVoid = false;
};

Status parseJournal(const std::string& journal, const std::string& t, const std::string& text, Parsed* out) {
  auto damaged = [&](const std::string& why) {
    return Status::corrupt("journal " + journal + " is damaged (" + why + "): it is refused and nothing was changed");
  };
  const bool bytewise = text.size() >= 4 && text.compare(0, 4, std::string(kMagicBytewise, 4)) == 0;
  if (text.size() < kNameAt + 2 || (!bytewise && text.compare(0, 4, std::string(kMagic, 4)) != 0)) {
    // Void: cleared at a commit (the header's first bytes zero) or never written beyond its
    // creation, so no change was made under it.
    if (text.size() < 4 || text.compare(0, 4, std::string(4, '\0')) == 0 || text.empty()) {
      out->isVoid = true;
      return Status::success();
    }
    return damaged("not a rollback journal");
  }
  std::size_t at = kNameAt;
  if (!decodeNames(text, &at, &out->names)) return damaged("its header is cut off");
  const std::string& name = out->names.table;
  if (get32(text.data() + kHeaderSumAt) != headerSum(text.data(), std::string_view(text).substr(kNameAt, at - kNameAt)))
    return damaged("its header checksum fails");
  auto tableName = [&](const std::string& n) { return plainName(n) && n.find('.') == std::string::npos && n != t; };
  if (!out->names.leader.empty() && !tableName(out->names.leader))
    return damaged("its group is not of plain table names");
  for (const auto& f : out->names.followers)
    if (!tableName(f)) return damaged("its group is not of plain table names");
  if (name != t)
    return Status::corrupt("journal " + journal + " belongs to table \"" + shown(name) + "\", not to " + t +
                           ": it is refused and nothing was changed");
  const std::uint64_t length = get64(text.data() + kLengthAt);
  if (length > text.size()) return damaged("shorter than its header says");
  std::map<std::string, std::size_t> byName;
  while (at < length) {
    if (at + 3 > length) return damaged("an entry is cut off");
    const char kind = text[at];
    const std::size_t n = get16(text.data() + at + 1);
    const std::size_t fixed = 3 + n + 12;
    if (at + fixed > length) return damaged("an entry is cut off");
    const std::string file = text.substr(at + 3, n);
    const std::uint64_t a = get64(text.data() + at + 3 + n);
    const std::uint64_t count = get32(text.data() + at + 3 + n + 8);
    if (at + fixed + count + 4 > length) return damaged("an entry is cut off");
    const auto sum = bytewise ? fnv : wordSum;
    if (get32(text.data() + at + fixed + count) != sum(text.data() + at, fixed + count, at))
      return damaged("an entry's checksum fails");
    if (!tableFile(t, file))
      return Status::corrupt("journal " + journal + " names \"" + shown(file) + "\", which is not a file of table " +
                             t + ": it is refused and nothing was changed");
    if (kind == 'S') {
      if (byName.count(file)) return damaged("a file is named twice");
      byName[file] = out->files.size();
      out->files.push_back({file, a, {}});
    } else if (kind == 'P') {
      auto it = byName.find(file);
      if (it == byName.end() || a + count > out->files[it->second].size) return damaged("old bytes outside their file");
      out->files[it->second].saved.emplace_back(a, text.substr(at + fixed, count));
    } else {
      return damaged("an entry of unknown kind");
    }
    at += fixed + count + 4;
  }
  return Status::success();
}

Status readWhole(platform::FileSystem& fs, const std::string& path, std::string* out) {
  return io(platform::readWholeFile(fs, path, out));
}

// After an index file got its old bytes back: a change counter no open has seen with these pages.
Status moveCounterOn(platform::File& f, platform::Clock& clock) {
  char prefix[kvx::kStatePrefix];
  std::size_t got = 0;
  if (auto r = f.read(0, sizeof prefix, prefix, &got); !r) return io(r);
  kvx::HeaderState s;
  if (got != sizeof prefix || !kvx::decodeState(prefix, &s)) return Status::success();  // rebuilt at its open
  const std::uint64_t now = std::uint64_t(clock.utcUs()) << 8;
  s.counter = std::max(s.counter + 1, now);
  kvx::encodeState(prefix, s);
  return io(f.write(kvx::kStateAt, std::string_view(prefix + kvx::kStateAt, kvx::kStateSize)));
}

Status restoreFile(platform::FileSystem& fs, const std::string& folder, const Parsed::File& pf,
                   platform::Clock& clock) {
  const std::string path = folder + pf.name;
  if (!fs.exists(path)) return Status::success();  // an index file removed since: built afresh when wanted
  std::unique_ptr<platform::File> f;
  if (auto r = fs.open(path, platform::OpenMode::ReadWrite, &f); !r) return io(r);
  if (pf.saved.empty()) {
    // Only its size was noted: nothing inside it was changed, and a file that did not grow
    // either is left as it is, bytes and change counter alike.
    std::uint64_t size = 0;
    if (auto r = f->size(&size); !r) return io(r);
    if (size == pf.size) return Status::success();
  }
  const bool index = endsWith(pf.name, ".kvx");
  if (index) {
    if (Status s = waitLock(clock, *f, kvx::kTreeLock, true, kRecoveryWait,
                            path + ": index file is in use by another station");
        !s)
      return s;
  }
  Status s;
  for (const auto& [offset, bytes] : pf.saved) {
    if (s = io(f->write(offset, bytes)); !s) break;
  }
  if (s) s = io(f->truncate(pf.size));
  if (s && index) s = moveCounterOn(*f, clock);
  if (s) s = io(f->sync());
  if (index) f->unlock(kvx::kTreeLock, 1);
  return s;
}

// Clears the journal's first bytes and syncs: from then on it is void, whatever becomes of it.
// The write is in place, so the data alone needs to reach the disk (a size not yet durable would
// be made so all the same).
Status voidJournal(platform::File& f) {
  if (auto r = f.write(0, std::string(4, '\0')); !r) return io(r);
  return io(f.syncData());
}

}  // namespace

std::string rollbackJournalPath(const std::string& base) { return base + ".kvu"; }

// --- the journal of a running transaction ------------------------------------------------------

Status RollbackJournal::create(platform::FileSystem& fs, const std::string& base, const std::string& leader,
                               const std::vector<std::string>& followers, const std::vector<Member>& files,
                               std::unique_ptr<RollbackJournal>* out) {
  std::unique_ptr<RollbackJournal> j(new RollbackJournal(fs, base));
  j->path_ = rollbackJournalPath(base);
  if (Status s = refuseSpecialFile(fs, j->path_, "journal"); !s) return s;
  j->names_ = encodeNames({nameOf(base), leader, followers});
  j->leads_ = !followers.empty();
  std::string head(kNameAt, '\0');
  head.replace(0, 4, kMagic, 4);
  head += j->names_;
  // Every file's size goes in with the header, in its one write: a write past a file's old end
  // then needs no entry of its own, only this written and synced before it.
  for (const Member& m : files) {
    std::uint64_t size = 0;
    if (auto r = m.file->size(&size); !r) return io(r);
    if (j->files_.count(m.name)) continue;
    j->files_[m.name].size = size;
    head += entry('S', m.name, size, {}, head.size());
  }
  j->length_ = head.size();
  put64(head.data() + kLengthAt, j->length_);
  put32(head.data() + kHeaderSumAt, headerSum(head.data(), j->names_));
  if (auto r = fs.open(j->path_, platform::OpenMode::Create, &j->file_); !r) return io(r);
  Status s = io(j->file_->write(0, head));
  // A group's journals are synced at once, the leader's first: a follower's journal may count only
  // beside a leader's on disk. A lone table's waits for its first entries or first change (the
  // sync that makes those durable makes this durable too); until then it is a journal under which
  // nothing changed.
  if (s && (!leader.empty() || !followers.empty())) {
    s = io(j->file_->sync());
    j->synced_ = s.isOk();
  }
  if (!s) {
    j->file_.reset();
    (void)fs.remove(j->path_);
    j->done_ = true;
    return s;
  }
  // The journal takes the table's owner, group and mode, so that another user of the folder who
  // may change the table may also roll it back.
  (void)fs.keepIdentity(base + ".dbf", j->path_);
  *out = std::move(j);
  return Status::success();
}

RollbackJournal::~RollbackJournal() = default;

std::vector<std::pair<std::uint64_t, std::uint64_t>> RollbackJournal::unsaved(const std::string& name,
                                                                              std::uint64_t from, std::uint64_t to) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
  Saved& f = files_[name];
  to = std::min(to, f.size);
  if (from >= to) return out;
  auto& r = f.ranges;
  // The ranges that touch [from, to) are merged into one while the gaps between them are noted.
  auto it = r.upper_bound(from);
  if (it != r.begin() && std::prev(it)->second >= from) --it;
  std::uint64_t lo = from, hi = to, pos = from;
  while (it != r.end() && it->first <= to) {
    if (it->first > pos) out.emplace_back(pos, it->first);
    pos = std::max(pos, it->second);
    lo = std::min(lo, it->first);
    hi = std::max(hi, it->second);
    it = r.erase(it);
  }
  if (pos < to) out.emplace_back(pos, to);
  r[lo] = hi;
  return out;
}

Status RollbackJournal::append(const std::string& entries) {
  if (auto r = file_->write(length_, entries); !r) return io(r);
  if (auto r = file_->sync(); !r) return io(r);
  synced_ = changed_ = true;
  char head[kHeaderSumAt + 4];
  std::copy(kMagic, kMagic + 4, head);
  put64(head + kLengthAt, length_ + entries.size());
  put32(head + kHeaderSumAt, headerSum(head, names_));
  if (auto r = file_->write(kLengthAt, std::string_view(head + kLengthAt, sizeof head - kLengthAt)); !r) return io(r);
  // In place, with the journal's new size durable from the sync before: the data alone.
  if (auto r = file_->syncData(); !r) return io(r);
  length_ += entries.size();
  return Status::success();
}

Status RollbackJournal::beforeChange() {
  if (done_) return Status::invalid("journal " + path_ + " is closed");
  changed_ = true;
  if (synced_) return Status::success();
  if (auto r = file_->sync(); !r) return io(r);
  synced_ = true;
  return Status::success();
}

Status RollbackJournal::save(const std::string& name, platform::File& file, std::uint64_t offset, std::uint64_t n) {
  return saveMany({{name, &file, {{offset, n}}}});
}

Status RollbackJournal::entriesFor(const Ranges& r, std::string* entries) {
  if (!files_.count(r.name)) {
    std::uint64_t size = 0;
    if (auto io_ = r.file->size(&size); !io_) return io(io_);
    files_[r.name].size = size;
    *entries += entry('S', r.name, size, {}, length_ + entries->size());
  }
  for (const auto& [offset, n] : r.ranges) {
    for (const auto& [from, to] : unsaved(r.name, offset, offset + n)) {
      // The old bytes are read straight into the entry: an import's pages are most of the journal.
      const std::size_t start = entries->size(), want = static_cast<std::size_t>(to - from);
      appendEntryHead(entries, 'P', r.name, from, want);
      const std::size_t at = entries->size();
      entries->resize(at + want);
      std::size_t got = 0;
      if (auto io_ = r.file->read(from, want, entries->data() + at, &got); !io_) return io(io_);
      if (got != want) {
        // A file another program cut meanwhile: what is there.
        entries->resize(at + got);
        put32(entries->data() + start + 3 + r.name.size() + 8, static_cast<std::uint32_t>(got));
      }
      appendEntrySum(entries, start, length_ + start);
    }
  }
  return Status::success();
}

Status RollbackJournal::saveMany(const std::vector<Ranges>& files) {
  if (done_) return Status::invalid("journal " + path_ + " is closed");
  std::string entries;
  // Room for every range and its entry's fixed part, taken once (a range past a file's old end
  // saves nothing, so the guess is bounded rather than trusted).
  std::uint64_t bytes = 0;
  for (const Ranges& r : files)
    for (const auto& range : r.ranges) bytes += range.second + r.name.size() + 32;
  entries.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(bytes, std::uint64_t(16) << 20)));
  for (const Ranges& r : files)
    if (Status s = entriesFor(r, &entries); !s) return s;
  if (entries.empty()) return beforeChange();
  return append(entries);
}

Status RollbackJournal::saveCut(const std::string& name, platform::File& file, std::uint64_t length) {
  std::uint64_t size = 0;
  if (auto r = file.size(&size); !r) return io(r);
  if (size <= length) return save(name, file, length, 0);  // notes the size on a first change
  return save(name, file, length, size - length);
}

Status RollbackJournal::commit() {
  if (done_) return Status::invalid("journal " + path_ + " is closed");
  // Nothing was changed under it: whatever of it is on disk puts nothing back. A group's leader
  // is made void all the same: that is the commit of its followers' changes.
  if (changed_ || leads_)
    if (Status s = voidJournal(*file_); !s) return s;
  done_ = voided_ = true;
  file_.reset();
  return io(fs_.remove(path_));
}

Status RollbackJournal::rollBack(platform::Clock& clock) {
  if (done_) return Status::invalid("journal " + path_ + " is closed");
  file_.reset();
  done_ = true;
  // No file was changed under it, so there is nothing to put back.
  if (!changed_) return io(fs_.remove(path_));
  return rollBackJournal(fs_, base_, clock);
}

// --- the wrapper --------------------------------------------------------------------------------

platform::IoResult JournaledFile::write(std::uint64_t offset, std::string_view data) {
  if (Status s = journal_.save(name_, *inner_, offset, data.size()); !s)
    return platform::IoResult::failure(s.message());
  changed_ = true;
  std::uint64_t found = 0;
  if (!journal_.sizeFound(name_, &found) || offset + data.size() > found) resized_ = true;
  return inner_->write(offset, data);
}

platform::IoResult JournaledFile::truncate(std::uint64_t length) {
  if (Status s = journal_.saveCut(name_, *inner_, length); !s) return platform::IoResult::failure(s.message());
  changed_ = true;
  resized_ = true;
  return inner_->truncate(length);
}

// A file written only in place (an index whose inserts found room in their leaves, a record
// changed) needs its data on the disk, not its times: the data sync spares the file system a
// commit of its own journal. One that grew or was cut is synced whole, its size with it.
Status JournaledFile::syncChanged() {
  if (!changed_) return Status::success();
  if (auto r = resized_ ? inner_->sync() : inner_->syncData(); !r) return Status::ioError(r.message);
  changed_ = false;
  resized_ = false;
  return Status::success();
}

Status syncChangedFiles(const std::vector<JournaledFile*>& files) {
  for (JournaledFile* f : files) f->startSync();
  for (JournaledFile* f : files)
    if (Status s = f->syncChanged(); !s) return s;
  return Status::success();
}

// --- rollback -----------------------------------------------------------------------------------

namespace {

Status readJournal(platform::FileSystem& fs, const std::string& base, Parsed* parsed) {
  const std::string journal = rollbackJournalPath(base);
  // Not read when it is no plain file: a FIFO there would hang every open of the table.
  if (fs.kind(journal) != platform::FileKind::Regular)
    return Status::corrupt("journal " + journal + " is not a plain file: it is refused and nothing was changed");
  std::string text;
  if (Status s = readWhole(fs, journal, &text); !s) return s;
  return parseJournal(journal, nameOf(base), text, parsed);
}

// Puts back what the journal of table base holds (parsed, checked), then voids and removes it.
Status apply(platform::FileSystem& fs, const std::string& base, const Parsed& parsed, platform::Clock& clock) {
  const std::string journal = rollbackJournalPath(base);
  const std::string folder = folderOf(base);
  // Every file is looked at before any is written.
  for (const auto& f : parsed.files)
    if (Status s = refuseSpecialFile(fs, folder + f.name, "file"); !s) return s;
  for (const auto& f : parsed.files)
    if (Status s = restoreFile(fs, folder, f, clock); !s) return s;
  if (!parsed.isVoid) {
    std::unique_ptr<platform::File> j;
    if (auto r = fs.open(journal, platform::OpenMode::ReadWrite, &j); !r) return io(r);
    if (Status s = voidJournal(*j); !s) return s;
  }
  return io(fs.remove(journal));
}

// A follower of the group led by leaderBase, rolled back by the leader's rollback: under the
// follower's own recovery and transaction locks, and only when its journal is the group's.
Status rollBackFollower(platform::FileSystem& fs, const std::string& base, const std::string& leaderName,
                        platform::Clock& clock) {
  const std::string journal = rollbackJournalPath(base);
  if (fs.kind(journal) == platform::FileKind::Missing) return Status::success();
  std::unique_ptr<platform::File> dbf;
  for (const char* ext : {".dbf", ".DBF"}) {
    if (!fs.exists(base + ext)) continue;
    if (auto r = fs.open(base + ext, platform::OpenMode::ReadWrite, &dbf); !r) return io(r);
    break;
  }
  if (!dbf) return Status::success();  // its table is gone: nothing to put back
  if (Status s = waitLock(clock, *dbf, DbfFile::kRecoveryLockByte, true, kRecoveryWait,
                          "table " + dbf->path() + " is being rolled back by another station");
      !s)
    return s;
  Status s;
  if (dbf->lock(DbfFile::kTransactionLockByte, 1, true) == platform::LockResult::Granted) {
    Parsed parsed;
    s = readJournal(fs, base, &parsed);
    if (s && parsed.names.leader == leaderName) s = apply(fs, base, parsed, clock);
    dbf->unlock(DbfFile::kTransactionLockByte, 1);
  }
  dbf->unlock(DbfFile::kRecoveryLockByte, 1);
  return s;
}

}  // namespace

Status rollBackJournal(platform::FileSystem& fs, const std::string& base, platform::Clock& clock) {
  const std::string journal = rollbackJournalPath(base);
  if (fs.kind(journal) == platform::FileKind::Missing) return Status::success();
  Parsed parsed;
  if (Status s = readJournal(fs, base, &parsed); !s) return s;
  const std::string folder = folderOf(base);
  if (!parsed.isVoid && !parsed.names.leader.empty()) {
    // A follower of a group: undone only while its leader's journal, naming it, is live. The
    // leader's journal made void (or removed) is the group's commit, and this one is then spent.
    const std::string leaderBase = folder + parsed.names.leader;
    Parsed leader;
    bool live = false;
    if (fs.kind(rollbackJournalPath(leaderBase)) != platform::FileKind::Missing) {
      if (Status s = readJournal(fs, leaderBase, &leader); !s) return s;
      const auto& f = leader.names.followers;
      live = !leader.isVoid && std::find(f.begin(), f.end(), nameOf(base)) != f.end();
    }
    if (!live) return io(fs.remove(journal));
    return apply(fs, base, parsed, clock);
  }
  // The leader of a group undoes its followers first: once its own journal is gone, theirs
  // would count as committed.
  if (!parsed.isVoid)
    for (const auto& f : parsed.names.followers)
      if (Status s = rollBackFollower(fs, folder + f, nameOf(base), clock); !s) return s;
  return apply(fs, base, parsed, clock);
}

Status recoverTable(platform::FileSystem& fs, const std::string& dbfPath, const std::string& base,
                    platform::Clock& clock) {
  const std::string journal = rollbackJournalPath(base);
  if (fs.kind(journal) == platform::FileKind::Missing) return Status::success();
  if (Status s = refuseSpecialFile(fs, dbfPath, "table"); !s) return s;
  std::unique_ptr<platform::File> dbf;
  if (auto r = fs.open(dbfPath, platform::OpenMode::ReadWrite, &dbf); !r) {
    // A user who may only read the table: a live transaction's journal is no reason to stop.
    std::unique_ptr<platform::File> reading;
    if (fs.open(dbfPath, platform::OpenMode::ReadOnly, &reading) &&
        reading->test(DbfFile::kTransactionLockByte, 1, true) == platform::LockResult::Busy)
      return Status::success();
    return Status::ioError("table " + dbfPath + " has an unfinished change (" + journal +
                           ") that only a user who may write the table can roll back: " + r.message);
  }
  if (Status s = waitLock(clock, *dbf, DbfFile::kRecoveryLockByte, true, kRecoveryWait,
                          "table " + dbfPath + " is being rolled back by another station");
      !s)
    return s;
  Status s;
  switch (dbf->lock(DbfFile::kTransactionLockByte, 1, true)) {
    case platform::LockResult::Busy: break;  // a live transaction: its journal is not a dead one's
    case platform::LockResult::Error: s = Status::ioError("cannot lock table " + dbfPath); break;
    case platform::LockResult::Granted:
      s = rollBackJournal(fs, base, clock);
      dbf->unlock(DbfFile::kTransactionLockByte, 1);
      break;
  }
  dbf->unlock(DbfFile::kRecoveryLockByte, 1);
  return s;
}

Status waitForLock(platform::File& f, std::uint64_t byte, bool exclusive, const std::string& busy,
                   platform::Clock& clock) {
  return waitLock(clock, f, byte, exclusive, kChangeWait, busy);
}

Status recoverHeld(platform::FileSystem& fs, platform::File& dbf, const std::string& base, bool sharedHeld,
                   platform::Clock& clock) {
  const std::string changing = "table " + base + ".dbf is being changed by another station";
  if (sharedHeld) dbf.unlock(DbfFile::kTransactionLockByte, 1);
  Status s = waitLock(clock, dbf, DbfFile::kRecoveryLockByte, true, kRecoveryWait,
                      "table " + base + ".dbf is being rolled back by another station");
  if (s) {
    if (sharedHeld) {
      // Other stations' single changes hold the byte for a moment only; a live transaction that
      // came in first owns the journal that is there now.
      s = waitLock(clock, dbf, DbfFile::kTransactionLockByte, true, kChangeWait, changing);
      if (s) {
        s = rollBackJournal(fs, base, clock);
        dbf.unlock(DbfFile::kTransactionLockByte, 1);
      }
    } else {
      s = rollBackJournal(fs, base, clock);
    }
    dbf.unlock(DbfFile::kRecoveryLockByte, 1);
  }
  if (!sharedHeld || !s) return s;
  return waitLock(clock, dbf, DbfFile::kTransactionLockByte, false, kChangeWait, changing);
}

}  // namespace kv::table
