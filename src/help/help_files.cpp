/*
 * Finds the help tables on disk, opens them and reads or stores their texts. Folder and name go
 * through helpFiles(), which settles the letter case, and the resulting base is what HelpTable
 * opens. A HelpTable leaves area() null on failure, so callers test it before they pass the work
 * area to seekHelpId and then storeText, which writes to the record the seek stopped on. The file
 * system and the tables are reached through the store's engine, so a store must be installed
 * first.
 */
#include "help/help_files.h"

#include "screen/draw.h"
#include "screen/runtime.h"
#include "screen/settings.h"
#include "store/file_access.h"
#include "store/store_runtime.h"
#include "table/engine.h"
#include "values/text_case.h"

namespace kv::help {

using screen::rt;
using table::Status;
using values::Value;

namespace {

constexpr char kEof = '\x1A';

// Keeps the slash: "/opt/bin/prog" gives "/opt/bin/". A path without a slash gives "", which
// callers take as unknown.
std::string programFolder() {
  const std::string& path = rt().os.programPath;
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  return path.substr(0, slash + 1);
}

// Trailing blanks go before the cut, so a padded short id gives a shorter prefix instead of one
// with blanks in it.
std::string appPrefix() {
  return values::lowerAscii(screen::trimRight(rt().settings.text(screen::slot::AppId)).substr(0, 4));
}

// The fields help reads, each a text or memo field.
Status checkFields(const table::WorkArea& a, HelpTable::Kind kind) {
  static constexpr const char* kTexts[] = {"ID", "HSCREEN"};
  static constexpr const char* kTopics[] = {"HELPPROC", "HELPTITLE", "HELPHOT", "HELPFILE", "HELPLINE", "HELPSCR"};
  auto check = [&](const char* name) {
    const int i = a.fieldIndex(name);
    // A negative index must be caught before it is used to reach into fields().
    if (i < 0) return Status::corrupt(a.dbfPath() + " is not a help table: it has no field " + name);
    const char type = a.fields()[static_cast<std::size_t>(i)].type;
    if (type != 'C' && type != 'M')
      return Status::corrupt(a.dbfPath() + " is not a help table: its field " + name + " holds no text");
    return Status::success();
  };
  if (kind == HelpTable::Kind::Texts) {
    for (const char* n : kTexts)
      if (Status s = check(n); !s) return s;
  } else {
    for (const char* n : kTopics)
      if (Status s = check(n); !s) return s;
  }
  return Status::success();
}

}  // namespace

std::vector<std::string> deliveredFolders() {
  const std::string own = programFolder();
  if (own.empty()) return {""};
  return {own, own + "../share/kovasto/"};
}

// Only the .dbf decides, so the folder returned may lack the memo file; complete() is the test for
// both. The list of folders has at least one entry, which makes front() valid.
std::string helpHome() {
  const std::vector<std::string> folders = deliveredFolders();
  for (const std::string& f : folders)
    if (store::engine().fileSystem().exists(helpFiles(f, helpTableName()).dbf)) return f;
  return folders.front();
}

std::string helpTableName() { return appPrefix() + "help"; }
std::string topicTableName() { return appPrefix() + "ht"; }

bool HelpFiles::complete() const {
  platform::FileSystem& fs = store::engine().fileSystem();
  return fs.exists(dbf) && fs.exists(dbt);
}

HelpFiles helpFiles(const std::string& folder, const std::string& name) {
  platform::FileSystem& fs = store::engine().fileSystem();
  const std::string small = folder + name, capitals = folder + values::upperAscii(name);
  // One small-letter file is enough to choose small letters: with kovahelp.dbt beside KOVAHELP.DBF
  // the small names are returned, and complete() is then false where letter case counts. Only the
  // name is put in capitals, never the folder.
  if (!fs.exists(small + ".dbf") && !fs.exists(small + ".dbt") &&
      (fs.exists(capitals + ".DBF") || fs.exists(capitals + ".DBT")))
    return {capitals, capitals + ".DBF", capitals + ".DBT"};
  return {small, small + ".dbf", small + ".dbt"};
}

bool helpEditing() { return rt().os.getenv && rt().os.getenv("QUORVINHELP") == "EDIT"; }

std::string AD_MEMFIX(const Value& text) {
  if (!text.isText() || text.text().empty()) return {};
  std::string out;
  const std::string& in = text.text();
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    // A soft line break is code 141 followed by LF, and both are dropped: "one ", 141, LF, "two"
    // becomes "one two". A 141 without the LF is kept. The cast is needed because a signed char
    // would hold 141 as a negative number.
    if (static_cast<unsigned char>(in[i]) == 141 && i + 1 < in.size() && in[i + 1] == '\n') {
      ++i;
      continue;
    }
    out += in[i];
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == '\r' || out.back() == '\n')) out.pop_back();
  return out;
}

// Without the mark find gives npos, and substr then keeps the whole text.
std::string shownText(std::string_view text) { return std::string(text.substr(0, text.find(kEof))); }

HelpTable::HelpTable(const std::string& base, Kind kind, bool writable) {
  table::Engine& e = store::engine();
  if (table::WorkArea* cur = e.current()) previous_ = cur->alias();
  const std::string alias = table::Engine::aliasOf(base);
  // For a table already open, opened_ stays false so that the destructor leaves it open and only
  // returns to recno_. Neither the field check nor writable applies to it: it stays in the mode it
  // was opened in.
  if (table::WorkArea* open = e.find(alias)) {
    area_ = open;
    recno_ = open->recno();
    return;
  }
  table::OpenOptions options;
  options.shared = true;
  options.readOnly = !writable;
  table::WorkArea* a = nullptr;
  Status s = e.open(base, options, &a);
  if (s) {
    // Set before the field check, so that a table that opens but lacks a field is closed again
    // below.
    opened_ = true;
    s = checkFields(*a, kind);
  }
  if (!s) {
    if (opened_) (void)e.close(alias);
    opened_ = false;
    store::reportFailure(s);
    if (!previous_.empty()) (void)e.select(previous_);
    return;
  }
  area_ = a;
}

HelpTable::~HelpTable() {
  table::Engine& e = store::engine();
  if (area_ && opened_) (void)e.close(area_->alias());
  else if (area_) (void)area_->goTo(recno_);
  // The earlier table is remembered by alias, not by pointer; when none was selected, nothing is
  // selected here.
  if (!previous_.empty()) (void)e.select(previous_);
}

void HelpTable::select() const {
  if (area_) (void)store::engine().select(area_->alias());
}

// Reads record by record from the top, so it needs no index on ID.
bool seekHelpId(table::WorkArea& texts, std::string_view id) {
  const std::string sought = values::upperAscii(screen::trimRight(id));
  if (Status s = texts.goTop(); !s) return store::reportFailure(s);
  while (!texts.eof()) {
    if (values::upperAscii(screen::trimRight(texts.value("ID").text())) == sought) return true;
    if (Status s = texts.skip(1); !s) return store::reportFailure(s);
  }
  return false;
}

bool storeText(table::WorkArea& area, std::string_view field, const std::string& text) {
  // At end of file there is no record to store in, and this too counts as nothing to do.
  if (area.eof() || area.value(field).text() == text) return true;
  (void)store::engine().select(area.alias());
  // The lock call names no table, so the area is selected just before it; it stays selected
  // afterwards.
  if (!store::ZRL(10)) return false;
  Status s = area.put(field, Value(text));
  if (s) s = area.write();
  (void)area.unlockRecord();
  // The failure is shown only after the record is unlocked, so no other station waits on the lock
  // while the message box is open.
  return s ? true : store::reportFailure(s);
}

}  // namespace kv::help
