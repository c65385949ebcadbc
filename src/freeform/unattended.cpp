/*
 * Builds a complete screen, store and browse runtime on a headless terminal and runs stored
 * reports on it by title. The constructor installs the runtimes, and list, run and perform then
 * work on whichever store is installed. Opening tables in list, and the whole work of run and
 * perform, go through unattended(), which turns a passed wait limit or a question to the user into
 * a text reason. A failed table open shows as a missing work area, and the store's last error then
 * supplies the reason.
 */
#include "freeform/unattended.h"

#include "browse/browse_runtime.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "platform/printer.h"
#include "platform/sound.h"
#include "screen/draw.h"
#include "screen/runtime.h"
#include "screen/settings.h"
#include "store/configuration.h"
#include "store/data_path.h"
#include "store/file_access.h"
#include "store/store_runtime.h"
#include "table/field.h"

namespace kv::freeform {

namespace {

// Thrown out of a wait for another station once the wait limit has passed: the store waits
// until it may go on, and without a keyboard only this ends the wait.
struct WaitLimitPassed {
  // The store's wait message, which becomes the end of the reason the caller gets.
  std::string message;
};

constexpr int kPauseMs = 500;

// Runs body, turning the two ways a run without a terminal cannot go on into a reason.
template <typename Body>
std::optional<std::string> unattended(Body&& body) {
  // Only these two exceptions become reasons; any other one passes through to the caller.
  try {
    body();
    return std::nullopt;
  } catch (const WaitLimitPassed& w) {
    return "Gave up waiting: " + w.message;
  } catch (const platform::ScriptEnded&) {
    return std::string("The run stopped at a question that needs someone at the keyboard");
  }
}

}  // namespace

// The order of the members matters, since they are destroyed in reverse: each scope goes before
// the runtime it was made on, and the terminal before the clock it was given.
struct UnattendedRun::Parts {
  explicit Parts(const std::string& folder) : system(folder) {}
  platform::ManualClock quiet;
  platform::SystemPlatform system;
  platform::HeadlessTerminal terminal{quiet, false};
  platform::RecordingSound sound;
  // A reference into system, so the terminal and sound set through it are the ones system itself
  // holds.
  platform::Platform& os = system.os;
  std::unique_ptr<screen::Runtime> screen;
  std::unique_ptr<screen::RuntimeScope> screenScope;
  std::unique_ptr<store::StoreRuntime> store;
  std::unique_ptr<store::StoreScope> storeScope;
  browse::BrowseRuntime browse;
  std::unique_ptr<browse::BrowseScope> browseScope;
};

UnattendedRun::UnattendedRun(const std::string& folder, const std::string& appId, WaitLimit wait)
    : parts_(std::make_unique<Parts>(folder)) {
  Parts& p = *parts_;
  std::string prefix = folder;
  // "data" becomes "data/" so that file names can be appended directly; an empty folder stays
  // empty and so means the current one, not the root.
  if (!prefix.empty() && prefix.back() != '/') prefix += '/';
  p.os.terminal = &p.terminal;
  p.os.sound = &p.sound;
  p.screen = std::make_unique<screen::Runtime>(p.os);
  p.screen->attended = false;
  p.screenScope = std::make_unique<screen::RuntimeScope>(*p.screen);
  p.store = std::make_unique<store::StoreRuntime>(*p.os.files, p.os.clock);
  p.storeScope = std::make_unique<store::StoreScope>(*p.store);
  store::ZDOSPATH(prefix);
  // The store pauses between attempts on the terminal nobody sees, which does not take time:
  // the pause sleeps here instead, and a wait longer than the limit ends the run.
  p.store->onPause = [&clock = *p.os.clock, wait = std::move(wait), waiting = std::string(),
                      since = std::int64_t(0)](std::string_view message) mutable {
    // The limit counts per message: a wait with a different text starts the time anew, so a run
    // with several waits can last longer than the limit in all.
    if (message != waiting) {
      waiting = std::string(message);
      since = clock.nowMs();
      if (wait.tell) wait.tell(message);
    }
    // Checked before sleeping: with 60 seconds the run ends at the first attempt 60000 ms or more
    // after the wait began, and with 0 at the first pause, after tell was called. The product is
    // taken in 64 bits so that a large limit does not overflow int.
    if (clock.nowMs() - since >= std::int64_t(wait.seconds) * 1000) throw WaitLimitPassed{waiting};
    clock.sleepMs(kPauseMs);
  };
  p.browseScope = std::make_unique<browse::BrowseScope>(p.browse);
  screen::ZWINSTATIC(screen::slot::AppId, values::Value(appId));
  screen::ZWINSTATIC(screen::slot::Network, values::Value(true));
  // The owner's name heads every page: the first 30 characters of the configuration file.
  const std::string contents = store::readConfiguration(*p.os.files, prefix + appId + ".CNF").value_or("");
  // A configuration file that cannot be read counts as empty text here and does not stop the run.
  screen::ZWINSTATIC(screen::slot::Owner, values::Value(store::configurationOwner(contents)));
}

// The body runs before parts_ is destroyed, so the tables are closed while the store is still
// installed.
UnattendedRun::~UnattendedRun() { store::closeAllTables(); }

std::vector<StoredReportInfo> UnattendedRun::list() {
  std::vector<StoredReportInfo> out;
  problem_.clear();
  store::OwnerScope owner("ZFREE");
  if (auto why = unattended([] { store::ZOFREAD("apireps", {"apireps"}); })) {
    problem_ = *why;
    return out;
  }
  table::WorkArea* a = store::area("apireps");
  if (!a) {
    problem_ = store::st().lastError;
    return out;
  }
  const std::string program = programKey();
  // The seek lands on the program's first record, and the loop relies on the table's order keeping
  // that program's records together: the first record of another program ends it.
  for (table::Status s = a->seek(table::upperAscii(program)); s && a->found() && !a->eof(); s = a->skip(1)) {
    const ReportDefinition d = headerFromRecord(*a);
    if (a->value("program").text() != program) break;
    out.push_back({d.title, d.table, d.pcno});
  }
  return out;
}

std::optional<std::string> UnattendedRun::perform(const std::function<void()>& body) {
  // Cleared first so that an error left by earlier work is not taken for a failure of body.
  // Afterwards a reported error wins over the reason from unattended(), and counts even when body
  // returned normally.
  store::st().lastError.clear();
  auto why = unattended(body);
  // A failure the store reported went to a message box nobody reads; its text is the reason.
  if (!store::st().lastError.empty()) return store::st().lastError;
  return why;
}

RunResult UnattendedRun::run(const std::string& title, TotalsMode mode, const std::optional<std::string>& outputFile) {
  RunResult result;
  // When the run is cut short, result was never assigned, so a fresh one that says not printed is
  // returned with the reason.
  if (auto why = unattended([&] { result = runOnce(title, mode, outputFile); })) return {false, *why, 0};
  return result;
}

RunResult UnattendedRun::runOnce(const std::string& title, TotalsMode mode,
                                 const std::optional<std::string>& outputFile) {
  store::OwnerScope owner("ZFREE");
  // The definitions are only read here: opened read-only (see ZOFREAD).
  for (const char* t : {"apireps", "repspec", "filelist"}) store::ZOFREAD(t, {t});
  table::WorkArea* headers = store::area("apireps");
  table::WorkArea* columns = store::area("repspec");
  table::WorkArea* files = store::area("filelist");
  if (!headers || !columns || !files) return {false, store::st().lastError, 0};
  const std::string program = programKey();
  // Both sides are trimmed and put in capitals, so "  monthly list " finds "Monthly List". When
  // two reports share a title, the first in table order is run.
  const std::string wanted = table::upperAscii(screen::trim(title));
  std::optional<ReportDefinition> found;
  for (table::Status s = headers->seek(table::upperAscii(program)); s && headers->found() && !headers->eof();
       s = headers->skip(1)) {
    if (headers->value("program").text() != program) break;
    ReportDefinition d = headerFromRecord(*headers);
    if (table::upperAscii(screen::trim(d.title)) == wanted) {
      found = std::move(d);
      break;
    }
  }
  if (!found) return {false, "No stored report is titled \"" + screen::trim(title) + "\"", 0};
  // The columns are read only once the report is known, by its identity rather than its title.
  found->columns = readColumns(*columns, found->identity);
  if (found->columns.empty()) return {false, "The report \"" + found->title + "\" has no columns", 0};
  std::optional<FileEntry> entry;
  for (table::Status s = files->seek(table::upperAscii(program)); s && files->found() && !files->eof();
       s = files->skip(1)) {
    if (files->value("program").text() != program) break;
    FileEntry e = fileFromRecord(*files);
    // Letter case is ignored here too, but blanks are not trimmed as they are for titles.
    if (table::upperAscii(e.table) == table::upperAscii(found->table)) {
      entry = std::move(e);
      break;
    }
  }
  if (!entry) return {false, "The table " + found->table + " of the report is not in the file list", 0};
  RunOptions options;
  options.mode = mode;
  options.outputFile = outputFile;
  options.interactive = false;
  return runReport(*found, *entry, options);
}

}  // namespace kv::freeform
