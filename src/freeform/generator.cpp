// The list of files and the list of reports of the generator, with adding and deleting reports.
#include "freeform/generator.h"

#include "browse/browse.h"
#include "freeform/columns.h"
#include "maint/edit_support.h"
#include "output/setprn.h"
#include "screen/alerts.h"
#include "screen/draw.h"
#include "screen/field_editor.h"
#include "screen/runtime.h"
#include "screen/settings.h"
#include "screen/yes_no.h"
#include "store/file_access.h"
#include "store/reorganise.h"
#include "table/field.h"

namespace kv::freeform {

using values::Value;

namespace {

std::string textOf(const table::WorkArea& a, const char* field) {
  const Value v = a.value(field);
  return v.isText() ? v.text() : std::string();
}

// Whether a report of this program already has the identity, as a header (other than the record
// except) or through columns.
bool identityTaken(const std::string& identity, std::uint32_t except = 0) {
  const std::string program = programKey();
  if (table::WorkArea* columns = store::area("repspec"))
    if (columns->seek(table::upperAscii(program + identity), table::SeekMode::Exact) && columns->found()) return true;
  table::WorkArea* headers = store::area("apireps");
  if (!headers) return false;
  const std::uint32_t rec = headers->recno();
  bool taken = false;
  (void)headers->scanVisible([&](std::uint32_t recno, const values::FieldSource& r) {
    const auto p = r.field("PROGRAM"), id = r.field("IDENTITY");
    taken = recno != except && p && id && p->text() == program && screen::trimRight(id->text()) == identity;
    return !taken;
  });
  (void)headers->goTo(rec);
  return taken;
}

// Marks deleted every column of this program's report with the identity, under a file lock.
void deleteColumns(const std::string& identity) {
  store::ZOF("repspec");
  table::WorkArea* columns = store::area("repspec");
  if (!columns) return;
  store::ZFL();
  const std::string key = table::upperAscii(programKey() + screen::padRight(identity, 16));
  while (columns->seek(key, table::SeekMode::Exact) && columns->found() && !columns->eof()) {
    if (table::Status s = columns->markDeleted(); !s) {
      store::reportFailure(s);
      break;
    }
  }
  columns->unlockAll();
}

std::string askOnMessageLine(const std::string& prompt, const Value& blank) {
  screen::GetArgs args;
  args.row = screen::ZMSGLINE();
  args.col = 2;
  args.value = blank;
  args.message = prompt;
  const Value v = screen::ZGET(args);
  screen::clearMessageLine();
  return v.isText() ? v.text() : std::string();
}

// The printer configuration of a new report: looked up until one on file is chosen (or added
// on the spot). nullopt when the identifier question is left with Esc.
std::optional<std::string> chooseConfiguration() {
  for (;;) {
    const std::string typed = askOnMessageLine("Enter Printer Configuration ID to use for this report", Value("   "));
    if (maint::escaped()) return std::nullopt;
    store::ZOF("prnlist");
    int level = 0;
    browse::ZBROWSE(level, "Printer Configurations", "", 8, 5, 2, "", Value(screen::padRight(typed, 3)), "FREEPRN.HLP",
                    Value("N"));
    const bool exact = screen::ZWINSTATIC(screen::slot::ExactMatch).logical();
    table::WorkArea* printers = store::area("prnlist");
    if (printers && !printers->eof()) return screen::trimRight(textOf(*printers, "pcno"));
    if (exact) continue;  // the list was shown and left with Esc
    screen::ZALERT();
    screen::GetArgs ask;
    ask.row = screen::ZMSGLINE();
    ask.col = 2;
    ask.value = Value(false);
    ask.message = "Configuration not on file. Add it? (Y/N)";
    ask.picture = "Y";
    const bool add = screen::ZGET(ask).logical();
    screen::clearMessageLine();
    if (add) (void)output::FUNPRNLIST(true);
    store::ZOF("prnlist", {"prnlist1"});
  }
}

// A report whose printer configuration is no longer on file cannot run (its run says to choose
// another one): Enter on it in the list offers to, before its columns.
void offerAnotherConfiguration() {
  table::WorkArea* headers = store::area("apireps");
  if (!headers || headers->eof()) return;
  const std::uint32_t rec = headers->recno();
  const std::string pcno = screen::trimRight(textOf(*headers, "pcno"));
  store::ZOF("prnlist");
  table::WorkArea* printers = store::area("prnlist");
  const bool onFile =
      printers && !pcno.empty() && printers->seek(table::upperAscii(pcno), table::SeekMode::Exact) && printers->found();
  store::ZOF("apireps");
  if (onFile) return;
  const std::string who =
      pcno.empty() ? "The report has no printer configuration" : "Printer configuration " + pcno + " is not on file";
  if (!screen::askYesNo(who + ". Choose another one?")) return;
  const std::optional<std::string> chosen = chooseConfiguration();
  store::ZOF("apireps");
  headers = store::area("apireps");
  if (!headers || !chosen) return;
  (void)headers->goTo(rec);
  if (!store::ZRL()) return;
  (void)headers->put("pcno", Value(*chosen));
  if (table::Status s = headers->write(); !s) store::reportFailure(s);
  (void)headers->unlockRecord();
}

void addReport(const GeneratorSession& session) {
  const std::string title = askOnMessageLine("Enter Report Title or Esc to cancel", Value(std::string(40, ' ')));
  if (maint::escaped() || screen::trim(title).empty()) return;
  const std::optional<std::string> pcno = chooseConfiguration();
  if (!pcno) return;
  store::ZOF("apireps");
  table::WorkArea* headers = store::area("apireps");
  if (!headers) return;
  const platform::Clock& clock = *screen::rt().os.clock;
  std::string identity = newIdentity(clock, [](const std::string& id) { return identityTaken(id); });
  const table::FieldValues fields = {{"program", Value(programKey())},
                                     {"filename", Value(session.file.table)},
                                     {"title", Value(title)},
                                     {"identity", Value(identity)},
                                     {"pcno", Value(*pcno)}};
  if (!store::ZAPPEND(*headers, fields)) return;
  // Another station may have found the same identity free before this one appended. The append
  // lock, held until the unlock below, keeps every later append out, so whichever of the two
  // appended last sees the other's header now and moves on.
  const std::uint32_t ours = headers->recno();
  if (identityTaken(identity, ours)) {
    identity = newIdentity(clock, [ours](const std::string& id) { return identityTaken(id, ours); });
    (void)headers->goTo(ours);
    (void)headers->put("identity", Value(identity));
    if (table::Status s = headers->write(); !s) store::reportFailure(s);
  }
  (void)headers->unlockRecord();
}

}  // namespace

void ZFREE() {
  GeneratorSession session;
  {
    store::OwnerScope owner("ZFREE");
    int level = 0;
    for (;;) {
      screen::say(23, 0, screen::padRight("Setting up Report Table. Please wait...", 79));
      store::ZOF("filelist", {"filelist"});
      if (!store::area("filelist")) break;
      const int code =
          browse::ZBROWSE(level, "List of Files", "E", 8, 6, 3, programKey(), Value(std::string()), "FREEFILE.HLP");
      if (code == browse::code::Leave) break;
      if (code != browse::code::Change) continue;
      table::WorkArea* files = store::area("filelist");
      if (!files || files->eof()) continue;
      session.file = fileFromRecord(*files);
      ZFREE1(session, programKey() + session.file.table);
    }
  }
  if (session.deleted) {
    store::closeAllTables();
    store::ZFSORT();
    screen::clearMessageLine();
  }
}

int ZFREE1(GeneratorSession& session, std::string_view key) {
  store::OwnerScope owner("ZFREE1");
  for (const char* table : {"repspec", "filespec", "apireps"}) store::ZOF(table, {table});
  store::ZOF("prnlist", {"prnlist1"});
  for (const char* table : {"repspec", "filespec", "apireps", "prnlist"})
    if (!store::area(table)) return 1;
  const std::string limit = table::upperAscii(std::string(key.substr(0, 8)) + screen::padRight(key.substr(8), 8));
  const std::string title = "List of Reports for " + screen::trimRight(session.file.title);
  int level = 0;
  for (;;) {
    store::ZOF("apireps");
    const int code = browse::ZBROWSE(level, title, "AED", 8, 6, 3, limit, Value(std::string()), "FREEREP.HLP");
    if (code == browse::code::Leave) break;
    table::WorkArea* headers = store::area("apireps");
    if (!headers) break;
    if (code == browse::code::Delete) {
      const std::string identity = screen::trimRight(textOf(*headers, "identity"));
      if (store::ZDELETE()) {
        session.deleted = true;
        deleteColumns(identity);
      }
    } else if (code == browse::code::Add) {
      addReport(session);
    } else if (code == browse::code::Change && !headers->eof()) {
      offerAnotherConfiguration();
      ZFREE2(session, programKey() + textOf(*headers, "identity"));
    }
    maint::restoreOrder("apireps", {"apireps"});
  }
  return 1;
}

}  // namespace kv::freeform
