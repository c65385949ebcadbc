#include "store/file_access.h"

#include <algorithm>
#include <cstdio>

#include "print/output_state.h"
#include "screen/alerts.h"
#include "screen/colour_string.h"
#include "screen/draw.h"
#include "screen/message_box.h"
#include "screen/progress_bar.h"
#include "screen/runtime.h"
#include "screen/settings.h"
#include "screen/yes_no.h"
#include "store/catalogue.h"
#include "store/data_path.h"
#include "store/store_runtime.h"
#include "table/field.h"
#include "table/table_check.h"
#include "values/text_case.h"

namespace kv::store {

using screen::rt;
using table::Status;
using table::WorkArea;
using values::Value;
namespace slot = screen::slot;

namespace {

// Table names in the registry: the bare file name, filled with blanks to 8 characters.
std::string registryName(std::string_view table) { return screen::padRight(values::lowerAscii(ZSTRIPPATH(table)), 8); }

// Registry comparison: small letters, both sides filled to 10 characters.
bool sameRegistryName(std::string_view a, std::string_view b) {
  return screen::padRight(values::lowerAscii(screen::trimRight(a)), 10) ==
         screen::padRight(values::lowerAscii(screen::trimRight(b)), 10);
}

std::string aliasOf(std::string_view table) { return table::Engine::aliasOf(tablePath(table)); }

// Finds the owner's entry or adds an empty one. The reference points into a vector, so it must not
// be kept across another call that may add or erase an entry.
OwnerEntry& entryFor(const std::string& key) {
  int i = ZCALCDEPTH(key);
  if (i >= 0) return st().registry[static_cast<std::size_t>(i)];
  st().registry.push_back({key, {}});
  return st().registry.back();
}

// A name is listed once per owner, however often it is registered, so closing the owner's files
// meets each table once.
void registerAlias(std::string_view table) {
  OwnerEntry& e = entryFor(ownerKey());
  std::string name = registryName(table);
  for (const std::string& a : e.aliases)
    if (sameRegistryName(a, name)) return;
  e.aliases.push_back(name);
}

// A pause of a wait: ends after ms or at a key, which is consumed.
void pause(std::string_view message, int ms) {
  if (st().onPause) st().onPause(message);
  (void)rt().console.readKey(ms);
}

// The frame of every wait for another station: output to the screen, the message line saved,
// the message shown, attempt retried after each pause until it succeeds or the retries are used
// up, the message line and the output device put back. True when an attempt succeeded.
bool waitFor(std::string_view message, int pauseMs, std::optional<int> retries, const std::function<bool()>& attempt) {
  // While a routed report prints, the message goes to the screen and output back to the printer.
  const bool printing = rt().settings.flag(slot::Printing);
  if (printing) print::setDevice(print::Device::Screen);
  const std::string saved = ZAPISMLINE();
  FLASH(message);
  bool done = false;
  while (!retries || *retries > 0) {
    pause(message, pauseMs);
    if (retries) --*retries;
    if (attempt()) {
      done = true;
      break;
    }
  }
  ZAPIRMLINE(saved);
  if (printing) print::setDevice(print::Device::Printer);
  return done;
}

// Opens the index files on area; a missing one is built from the table with the progress bar.
bool openIndexes(WorkArea& a, const std::vector<std::string>& names) {
  std::vector<table::IndexSpec> defs = indexSpecs(names);
  // Only which progress bar to show: the index's own open looks the file up.
  bool anyMissing = false;
  for (const auto& s : defs) anyMissing = anyMissing || !engine().listsFile(a.indexPath(s.name), a.shared());
  if (!anyMissing) {
    Status s = a.setIndexes(defs, progressBar("Creating index file " + a.alias()));
    return s ? true : reportFailure(s);
  }
  // One at a time, so that the progress bar names the file being built.
  for (std::size_t i = 1; i <= defs.size(); ++i) {
    std::vector<table::IndexSpec> first(defs.begin(), defs.begin() + static_cast<long>(i));
    Status s = a.setIndexes(first, progressBar("Creating index file " + defs[i - 1].name));
    if (!s) return reportFailure(s);
  }
  return true;
}

// Opens a table, waiting while another station holds it; false when reported as failed.
// forReading opens a shared table read-only (see ZOFREAD); an exclusive open takes its write
// lock on the open lock byte, which a read-only descriptor cannot hold, so it stays read-write.
// positioned false leaves the area for the caller to move to its top (after setting its indexes).
bool openWaiting(std::string_view table, bool exclusive, bool forReading = false, bool positioned = true) {
  const std::string path = tablePath(table);
  table::OpenOptions options;
  options.shared = !exclusive && sharedOpening();
  options.readOnly = forReading && options.shared;
  options.positioned = positioned;
  Status s = engine().open(path, options);
  if (s.code() == Status::Code::Busy) {
    std::string message = std::string(exclusive ? "Waiting for exclusive use of file " : "Waiting for use of file ") +
                          std::string(table) + ". Please wait...";
    waitFor(message, 500, std::nullopt, [&] {
      s = engine().open(path, options);
      return s.code() != Status::Code::Busy;
    });
  }
  if (!s) return reportFailure(s);
  // Records the header's count leaves out are told about (the exclusive opens are those of the
  // reorganisation, which recovers them); appends refuse until then.
  if (WorkArea* a = engine().current(); a && !exclusive) {
    std::uint32_t past = 0, live = 0;
    if (a->recordsPastCount(&past, &live) && live > 0) {
      table::TableCheck check;
      if (a->check(&check) && !check.problems().empty()) screen::ZDIALOGBOX(check.problems().front());
    }
  }
  return true;
}

// Used once a record is gone, to leave the area on its predecessor. If there is none, the skip
// runs into the start of the table and goTop picks the first record instead.
void moveToPrevious(WorkArea& a) {
  if (Status s = a.skip(-1); !s) {
    reportFailure(s);
    return;
  }
  if (a.bof() || a.eof()) (void)a.goTop();
}

// All values are put into the record before the single write. A field that is refused returns
// early, so write is not called with half of the updates.
bool applyUpdates(WorkArea& a, const FieldUpdates& updates) {
  for (const auto& [name, value] : updates)
    if (Status s = a.put(name, value); !s) return reportFailure(s);
  if (Status s = a.write(); !s) return reportFailure(s);
  return true;
}

}  // namespace

// --- owners ----------------------------------------------------------------------------------

OwnerScope::OwnerScope(std::string procedure) {
  // The push has to precede ownerKey, which reads both the depth and the name from the top of the
  // stack.
  st().owners.push_back(std::move(procedure));
  key_ = ownerKey();
}

OwnerScope::~OwnerScope() {
  // Must run before the pop: ZCSFILES finds its tables through the top owner, and after the pop it
  // would close those of the calling procedure.
  ZCSFILES();
  if (!st().owners.empty()) st().owners.pop_back();
}

int ZPROCDEPTH() { return static_cast<int>(st().owners.size()); }

std::string ownerKey() {
  char depth[16];
  // The depth fills three places in front of the name, so MENU as the second owner gives "
  // 2MENU". A procedure that calls itself thus gets a separate key at each level.
  std::snprintf(depth, sizeof depth, "%3d", ZPROCDEPTH());
  return std::string(depth) + (st().owners.empty() ? std::string() : st().owners.back());
}

// Returns the position in the registry, or -1 when the owner has no entry. The position holds only
// until an entry is erased.
int ZCALCDEPTH(std::string_view key) {
  const auto& reg = st().registry;
  for (std::size_t i = 0; i < reg.size(); ++i)
    if (reg[i].key == key) return static_cast<int>(i);
  return -1;
}

// Counts from 1 so that 0 can mean not listed; ZCSFILES takes the 1 off again before erasing.
int ZOPENEDHER(int entry, std::string_view table) {
  const auto& reg = st().registry;
  if (entry < 0 || static_cast<std::size_t>(entry) >= reg.size()) return 0;
  const auto& list = reg[static_cast<std::size_t>(entry)].aliases;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (sameRegistryName(list[i], ZSTRIPPATH(table))) return static_cast<int>(i) + 1;
  return 0;
}

// --- opening and closing ---------------------------------------------------------------------

namespace {

bool openOrSelect(std::string_view table, const std::vector<std::string>& indexes, bool forReading) {
  st().lastError.clear();
  (void)entryFor(ownerKey());
  const std::string alias = aliasOf(table);
  const bool wasOpen = engine().isOpen(alias);
  if (wasOpen) {
    (void)engine().select(alias);
  } else {
    // Moved to its top once, in its index order, below.
    if (!openWaiting(table, false, forReading, false)) return false;
    registerAlias(table);
  }
  WorkArea* a = engine().current();
  if (!indexes.empty() && !openIndexes(*a, indexes)) {
    if (!wasOpen) (void)a->goTop();  // in record order, as an open leaves it; the failure is told
    return wasOpen;
  }
  if (!wasOpen)
    if (Status s = a->goTop(); !s) reportFailure(s);
  return wasOpen;
}

}  // namespace

bool ZOF(std::string_view table, const std::vector<std::string>& indexes) {
  return openOrSelect(table, indexes, false);
}

bool ZOFREAD(std::string_view table, const std::vector<std::string>& indexes) {
  return openOrSelect(table, indexes, true);
}

// Unlike ZOF, true here means success. A table already open is closed and opened again, since its
// present opening may be shared; it keeps its listing under the earlier owner and gets none under
// this one.
bool ZOFE(std::string_view table, const std::vector<std::string>& indexes) {
  st().lastError.clear();
  (void)entryFor(ownerKey());
  const std::string alias = aliasOf(table);
  if (engine().isOpen(alias)) {
    if (Status s = engine().close(alias); !s) reportFailure(s);
  } else {
    registerAlias(table);
  }
  if (!openWaiting(table, true)) return false;
  if (!indexes.empty()) return ZSETINDEX(indexes);
  return true;
}

void ZCSFILES() {
  int i = ZCALCDEPTH(ownerKey());
  if (i < 0) return;
  auto& reg = st().registry;
  for (const std::string& name : reg[static_cast<std::size_t>(i)].aliases) {
    // The registry holds small letters filled with blanks, while the engine is asked by capitals
    // without them: "system  " becomes SYSTEM.
    std::string alias = table::upperAscii(screen::trimRight(name));
    if (Status s = engine().close(alias); !s) reportFailure(s);
  }
  reg.erase(reg.begin() + i);
}

// Closes the table only if the current owner listed it; a table belonging to a calling procedure
// is left open without a message.
void ZCSFILES(std::string_view table) {
  int i = ZCALCDEPTH(ownerKey());
  if (i < 0) return;
  int pos = ZOPENEDHER(i, table);
  if (pos == 0) return;
  const std::string alias = aliasOf(table);
  if (!engine().isOpen(alias)) return;
  if (Status s = engine().close(alias); !s) reportFailure(s);
  auto& list = st().registry[static_cast<std::size_t>(i)].aliases;
  list.erase(list.begin() + (pos - 1));
}

bool ZSETINDEX(WorkArea& area, const std::vector<std::string>& indexes) { return openIndexes(area, indexes); }

bool ZSETINDEX(const std::vector<std::string>& indexes) {
  WorkArea* a = currentArea();
  return a && ZSETINDEX(*a, indexes);
}

// --- locks and appends -----------------------------------------------------------------------

bool ZRL() { return ZRL(-1); }

bool ZRL(int retries) {
  WorkArea* a = currentArea();
  return a && ZRL(*a, retries);
}

// A negative count waits without limit, and 0 gives up after the first refused attempt. True means
// the caller may change the record, and a lock taken here is the caller's to release.
bool ZRL(WorkArea& a, int retries) {
  // A table opened shared (network mode) takes record locks; one opened exclusively needs none.
  if (!a.shared()) return true;
  Status s = a.lockRecord();
  if (s) return true;
  if (s.code() != Status::Code::Busy) return reportFailure(s);
  std::optional<int> count;
  if (retries >= 0) count = retries;
  const bool locked = waitFor("Waiting to lock record in file. Please wait...", 1000, count, [&] {
    s = a.lockRecord();
    return s || s.code() != Status::Code::Busy;
  });
  // waitFor also returns true when the lock failed for a reason other than Busy, so the status has
  // to be looked at before the record counts as locked.
  if (locked && !s) return reportFailure(s);
  if (!locked) {
    screen::ZALERT("This record is locked by another workstation. Please try again later");
    return false;
  }
  return true;
}

void ZFL() {
  if (WorkArea* a = currentArea()) ZFL(*a);
}

// Returns nothing: a failure is shown to the user, but the caller sees it only in lastError.
void ZFL(WorkArea& a) {
  if (!a.shared()) return;
  Status s = a.lockFile();
  if (s.code() == Status::Code::Busy)
    waitFor("Waiting to lock file. Please wait...", 500, std::nullopt, [&] {
      s = a.lockFile();
      return s.code() != Status::Code::Busy;
    });
  if (!s) reportFailure(s);
}

bool ZAPPEND() { return ZAPPEND(table::FieldValues{}); }

bool ZAPPEND(const table::FieldValues& values) {
  WorkArea* a = currentArea();
  return a && ZAPPEND(*a, values);
}

bool ZAPPEND(WorkArea& a) { return ZAPPEND(a, table::FieldValues{}); }

// The append is tried at once and repeated without limit while the table is busy. Any other
// failure ends the wait and returns false.
bool ZAPPEND(WorkArea& a, const table::FieldValues& values) {
  Status s = a.appendRecord(values);
  if (s.code() == Status::Code::Busy)
    waitFor("Waiting to add record to file. Please wait...", 500, std::nullopt, [&] {
      s = a.appendRecord(values);
      return s.code() != Status::Code::Busy;
    });
  return s ? true : reportFailure(s);
}

// --- deletion and global update --------------------------------------------------------------

bool ZDELETE(const Value& noQuestion, std::string_view question) {
  if (WorkArea* a = currentArea()) return ZDELETE(*a, noQuestion, question);
  screen::clearMessageLine();
  return false;
}

bool ZDELETE(WorkArea& a, const Value& noQuestion, std::string_view question) {
  screen::clearMessageLine();
  if (a.eof()) return false;
  if (!ZRL(a, 10)) return false;
  // Read again under the lock, because another station may have changed or deleted the record
  // since it was last read.
  if (Status s = a.reread(); !s) {
    (void)a.unlockRecord();
    return reportFailure(s);
  }
  if (a.deleted()) {
    screen::ZDIALOGBOX("Already deleted by another workstation");
    (void)a.unlockRecord();
    moveToPrevious(a);
    return false;
  }
  // The type decides, not the value: a logical false suppresses the question just as true does.
  // While the question is open the record stays locked.
  if (!noQuestion.isLogical()) {
    // Esc must not delete: the question waits for Yes or No.
    if (!screen::askYesNo(question.empty() ? std::string_view("O.K. to delete?") : question)) {
      (void)a.unlockRecord();
      return false;
    }
  }
  // The status is kept so that the lock is released before a failure is shown in a dialog box that
  // waits for the user.
  Status s = a.markDeleted();
  (void)a.unlockRecord();
  if (!s) return reportFailure(s);
  moveToPrevious(a);
  return true;
}

namespace {
struct GlobalMessage {
  explicit GlobalMessage(const WorkArea& a) { showMessage("Globally Updating " + a.alias() + ". Please wait..."); }
  ~GlobalMessage() { screen::clearMessageLine(); }
};

}  // namespace

OneChange::OneChange(WorkArea& a) : a_(a) {
  Status s = a_.beginTransaction();
  if (s.code() == Status::Code::Busy)
    waitFor("Waiting to lock file. Please wait...", 500, std::nullopt, [&] {
      s = a_.beginTransaction();
      return s.code() != Status::Code::Busy;
    });
  began_ = s.isOk() || reportFailure(s);
}

OneChange::~OneChange() {
  if (a_.inTransaction()) (void)a_.rollback();
}

bool OneChange::commit() {
  if (Status s = a_.commit(); !s) return reportFailure(s);
  return true;
}

void ZGLOBAL(const std::function<bool(const WorkArea&)>& condition, const FieldUpdates& updates) {
  if (WorkArea* a = currentArea()) ZGLOBAL(*a, condition, updates);
}

void ZGLOBAL(WorkArea& a, const std::function<bool(const WorkArea&)>& condition, const FieldUpdates& updates) {
  GlobalMessage message(a);
  OneChange change(a);
  if (!change.began()) return;
  if (Status s = a.setOrder(0); !s) return (void)reportFailure(s);
  if (Status s = a.goTop(); !s) return (void)reportFailure(s);
  while (!a.eof()) {
    if (condition(a)) {
      if (!ZRL(a)) return;
      bool ok = applyUpdates(a, updates);
      (void)a.unlockRecord();
      if (!ok) return;
    }
    if (Status s = a.skip(1); !s) return (void)reportFailure(s);
  }
  change.commit();
}

void ZGLOBAL(std::string_view key, const FieldUpdates& updates) {
  if (WorkArea* a = currentArea()) ZGLOBAL(*a, key, updates);
}

void ZGLOBAL(WorkArea& a, std::string_view key, const FieldUpdates& updates) {
  if (updates.empty()) return;
  GlobalMessage message(a);
  if (a.indexCount() == 0) return;
  const int savedOrder = a.order();
  const std::string field = values::lowerAscii(updates.front().first);
  int best = 0;
  std::size_t bestPos = 99;
  for (std::size_t i = 1; i <= a.indexCount(); ++i) {
    if (Status s = a.setOrder(static_cast<int>(i)); !s) return (void)reportFailure(s);
    if (Status s = a.seek(key); !s) return (void)reportFailure(s);
    std::size_t pos = values::lowerAscii(a.index(i - 1).expression()).find(field);
    pos = pos == std::string::npos ? 0 : pos + 1;
    if (a.found() && pos > 0 && pos < bestPos) {
      best = static_cast<int>(i);
      bestPos = pos;
    }
  }
  if (best == 0) {
    (void)a.setOrder(savedOrder);
    return;
  }
  (void)a.setOrder(best);
  {
    OneChange change(a);
    if (!change.began()) return (void)a.setOrder(savedOrder);
    std::uint32_t last = 0;
    bool complete = true;
    for (;;) {
      if (Status s = a.seek(key); !s) {
        complete = reportFailure(s);
        break;
      }
      if (!a.found()) break;
      // A new value that still falls under the key would be found again for ever.
      if (a.recno() == last) break;
      last = a.recno();
      if (!ZRL(a)) {
        complete = false;
        break;
      }
      bool ok = applyUpdates(a, updates);
      (void)a.unlockRecord();
      if (!ok) {
        complete = false;
        break;
      }
    }
    if (complete) change.commit();
  }
  (void)a.setOrder(savedOrder);
}

// --- paths and the message line --------------------------------------------------------------

std::string ZSTRIPPATH(std::string_view path) {
  // The program's own paths use '/', the stored ones '\'; either ends a directory.
  auto slash = path.find_last_of("\\/");
  // A colon is looked at only when there is no slash: C:\DATA\SYSTEM and C:SYSTEM both give
  // SYSTEM.
  if (slash != std::string_view::npos) return std::string(path.substr(slash + 1));
  auto colon = path.find(':');
  if (colon != std::string_view::npos) return std::string(path.substr(colon + 1));
  return std::string(path);
}

std::string ZADDPATH(std::string_view tableName) {
  WorkArea* list = area("FILELIST");
  if (!list) return "";
  // The look-up works in the file list and leaves it the current table.
  (void)engine().select("FILELIST");
  const std::uint32_t saved = list->recno();
  const std::string wanted = table::upperAscii(tableName);
  std::string result;
  // With an index active the search jumps to this program's first record; without one it starts at
  // the top, and the program test in the loop passes over other programs' records.
  Status s = list->order() > 0 ? list->seek(kProgram) : list->goTop();
  if (s && (list->order() == 0 || list->found())) {
    for (int n = 0; n < 5000 && !list->eof(); ++n) {
      std::string name = table::upperAscii(list->value("filename").isText() ? list->value("filename").text() : "");
      // Compares only as many characters as were asked for, so SYSTEM matches the stored name with
      // its trailing blanks, and a shorter beginning would match too.
      if (name.compare(0, wanted.size(), wanted) == 0 && list->value("program").isText() &&
          list->value("program").text() == kProgram) {
        result = screen::trim(list->value("path").isText() ? list->value("path").text() : "");
        break;
      }
      if (!list->skip(1)) break;
    }
  }
  (void)list->goTo(saved);
  return result;
}

std::string ZAPISMLINE() {
  const int row = screen::ZMSGLINE();
  return screen::buffer().save(row, 0, row, 79);
}

void ZAPIRMLINE(const std::string& saved) {
  const int row = screen::ZMSGLINE();
  screen::buffer().restore(row, 0, row, 79, saved);
  screen::console().show();
}

void FLASH(std::string_view text) {
  // From column 1 as every wait message; column 0 is blanked with it, so that nothing of what
  // the line held before stands in front of the message.
  screen::sayIn(screen::ZMSGLINE(), 0, " " + screen::padRight(text, 79), rt().settings.text(slot::FlashColour));
  // A wait can come in the middle of any screen: what is written after it is in the standard colour.
  screen::setColour(rt().settings.text(slot::StandardColour));
  screen::console().show();
}

void showMessage(std::string_view text) {
  screen::say(screen::ZMSGLINE(), 2, screen::padRight(text, 77));
  screen::console().show();
}

// --- helpers and shell hooks -----------------------------------------------------------------

WorkArea* currentArea() { return engine().current(); }

WorkArea* area(std::string_view alias) { return engine().find(alias); }

// A name with a directory is taken as it is, apart from turned slashes; a bare name gets the data
// prefix. The prefix is joined without a separator, so it has to end in one.
std::string tablePath(std::string_view table) {
  std::string name(table);
  std::replace(name.begin(), name.end(), '\\', '/');
  if (name.find('/') != std::string::npos) return name;
  return dataFile(name);
}

// The constant false lets a caller report and fail in a single return statement.
bool reportFailure(const Status& status) {
  st().lastError = status.message();
  screen::ZDIALOGBOX(status.message());
  return false;
}

table::Progress progressBar(std::string caption) {
  return [caption = std::move(caption)](long recno, long count) { screen::ZDISPGRAPH(caption, recno, count); };
}

table::Progress progressInTurn(std::vector<std::string> captions) {
  if (captions.size() == 1) return progressBar(std::move(captions.front()));
  // shown: how far the displays have been taken (display shown / count + step within it).
  return [captions = std::move(captions), shown = 0LL](long recno, long count) mutable {
    if (count <= 0) return;
    const long long k = static_cast<long long>(captions.size());
    const long long upTo = static_cast<long long>(recno) * k;  // steps of all the displays due by now
    while (shown < upTo) {
      const std::size_t file = static_cast<std::size_t>(shown / count);
      // The steps of one display that are due are taken at once but end exactly at its last
      // record, so that each display closes itself.
      const long long end = std::min(upTo, static_cast<long long>(file + 1) * count);
      shown = end;
      screen::ZDISPGRAPH(captions[file], static_cast<long>(end - static_cast<long long>(file) * count), count);
    }
  };
}

void closeAllTables() {
  // The owner stack is left alone. Scopes still alive find no registry entry when they end, and
  // their ZCSFILES returns at once.
  engine().closeAll();
  st().registry.clear();
  st().areaNumber.clear();
}

int selectedArea() {
  WorkArea* a = currentArea();
  if (!a) return 0;
  // Numbers of closed tables are dropped first, so they can be given out again: with 1, 2 and 3 in
  // use and the second table closed, the next new table gets 2. A table keeps its number while it
  // stays open.
  auto& numbers = st().areaNumber;
  for (auto it = numbers.begin(); it != numbers.end();)
    it = engine().isOpen(it->first) ? std::next(it) : numbers.erase(it);
  auto it = numbers.find(a->alias());
  if (it != numbers.end()) return it->second;
  auto used = [&](int n) {
    for (const auto& [alias, number] : numbers)
      if (number == n) return true;
    return false;
  };
  int n = 1;
  while (used(n)) ++n;
  numbers[a->alias()] = n;
  return n;
}

void selectArea(int number) {
  // A number that was not given out, or whose table has been closed, leaves the current area as it
  // is.
  for (const auto& [alias, n] : st().areaNumber)
    if (n == number && engine().isOpen(alias)) {
      (void)engine().select(alias);
      return;
    }
}

}  // namespace kv::store
