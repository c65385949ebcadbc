#include "freeform/report_run.h"

#include <cctype>
#include <cmath>
#include <memory>

#include "freeform/csv_text.h"
#include "freeform/report_rows.h"
#include "freeform/run_context.h"
#include "output/text_viewer.h"
#include "platform/file.h"
#include "print/output_file.h"
#include "print/output_state.h"
#include "print/report_output.h"
#include "screen/draw.h"
#include "screen/key_wait.h"
#include "screen/message_box.h"
#include "screen/runtime.h"
#include "screen/settings.h"
#include "screen/yes_no.h"
#include "store/file_access.h"
#include "store/store_runtime.h"
#include "store/work_files.h"
#include "table/field.h"
#include "values/date_format.h"
#include "values/number_format.h"
#include "values/picture.h"
#include "values/text_case.h"

namespace kv::freeform {

using values::Value;

namespace {

bool endsWith(const std::string& name, const char* ext) {
  const std::string e(ext);
  if (name.size() < e.size()) return false;
  return values::equalNoCase(std::string_view(name).substr(name.size() - e.size()), e);
}

// A reason to give, never an empty one.
std::string failureText(const std::string& reason, const char* otherwise) {
  return reason.empty() ? std::string(otherwise) : reason;
}

// The message is shown before it is moved into the result. A caller that is not interactive gets
// it through the result alone.
RunResult refuse(const RunOptions& options, std::string message) {
  if (options.interactive) screen::ZDIALOGBOX(message);
  return {false, std::move(message), 0};
}

// Totals kept in units of the column's last decimal, so that money adds up to the cent.
struct Totals {
  // The four vectors run parallel, one entry per layout slot in slot order, because the texts made
  // from them are handed to fillSlots together with those slots.
  std::vector<std::size_t> columns;  // indexes into the report's columns of those with a total
  std::vector<double> scale;
  std::vector<long long> grand, sub;

  // numberOf(i): the number total i adds for the record at hand.
  template <typename NumberOf>
  void add(NumberOf numberOf) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const long long v = std::llround(numberOf(i) * scale[i]);
      grand[i] += v;
      sub[i] += v;
    }
  }
  std::vector<std::string> texts(const RunContext& run, const std::vector<long long>& sums) const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < columns.size(); ++i)
      out.push_back(values::formatWidened(Value(static_cast<double>(sums[i]) / scale[i]),
                                          run.definitions()[columns[i]].mask, run.eval().dates));
    return out;
  }
};

// Two decimals give a scale of 100. The cap of nine decimals leaves the 64-bit sums room for about
// 9.2 billion.
Totals totalsFor(const std::vector<ColumnSpec>& definitions, const Layout& layout) {
  Totals t;
  for (const TotalSlot& s : layout.slots) {
    t.columns.push_back(s.column);
    t.scale.push_back(std::pow(10.0, std::clamp(definitions[s.column].decimals, 0, 9)));
  }
  t.grand.assign(t.columns.size(), 0);
  t.sub = t.grand;
  return t;
}

// ---- printed reports -------------------------------------------------------------------------

struct Page {
  std::string owner, title, date, head1, head2;
  int width = 80;
};

// A width below 1 is taken as 1, because the cast would turn a negative one into a huge size.
std::string centredLine(const std::string& text, int width) {
  return screen::trimRight(screen::centred(text, static_cast<std::size_t>(std::max(width, 1))));
}

void printParts(const std::vector<std::string>& parts) {
  for (const std::string& p : parts) print::printLine(p);
}

// Asks "Abort Report?" after a key during the run; true when the answer is Yes.
bool askAbort(bool toScreen) {
  print::setDevice(print::Device::Screen);
  screen::console().clearKeys();
  // The question moves the cursor; a report on the screen goes on (or says it was aborted) on
  // the line after its last one, not where the question stood.
  const int row = screen::buffer().cursorRow(), col = screen::buffer().cursorCol();
  // No is offered first: an Enter typed ahead goes on printing rather than throwing the report away.
  const bool abort = screen::askYesNo("Abort Report?", false);
  screen::setCursor(row, col);
  if (!toScreen) {
    if (!abort) print::outputMessage("Press any key to abort report");
    print::setDevice(print::Device::Printer);
    print::setPrinterEcho(true);
    print::setConsoleEcho(false);
  }
  return abort;
}

void waitOnScreen() {
  print::printLine("Press any key");
  (void)screen::ZWAIT();
}

long printPages(RunContext& run, const Layout& layout, TotalsMode mode, const Page& page, int linesLimit, bool toScreen,
                const print::ReportOutput& out, const RunOptions& options) {
  Totals totals = totalsFor(run.definitions(), layout);
  const bool subtotals = mode == TotalsMode::Subtotals && !totals.columns.empty();
  long records = 0;
  int pageNo = 0;
  // Without a terminal the rows are made beside the page loop (report_rows.h).
  ReportRows rows(run, layout, totals.columns, mode != TotalsMode::TotalsOnly, options.jobs, !options.interactive);
  bool started = false;
  rows.run([&] {
    if (!rows.first()) return;
    started = true;
    bool aborted = false;
    std::vector<std::string> parts(layout.wrapped ? 2 : 1);
    // The key of the record the run stands on, kept from one step to the next.
    if (subtotals) rows.keepKey();
    while (rows.inRange() && out.ok() && !aborted) {
      int lines = 0;
      ++pageNo;
      print::devPos(1, 0);
      print::devOut(centredLine(page.owner + " " + page.title, page.width));
      std::string number = values::formatWidened(Value(pageNo), "9,999", screen::dateSettings());
      number.erase(0, number.find_first_not_of(' '));
      print::devPos(2, 0);
      print::devOut(centredLine("Date of Report: " + page.date + "        Page " + number, page.width));
      int row = 3;
      for (const std::string* head : {&page.head1, &page.head2}) {
        if (head->empty()) continue;
        print::devPos(row++, 0);
        print::devOut(centredLine(*head, page.width));
        ++lines;
      }
      print::printLine("");
      printParts(layout.titles);
      printParts(layout.underline);
      while (lines <= linesLimit && rows.inRange() && out.ok()) {
        if (options.interactive && screen::console().peekKey() != 0 && askAbort(toScreen)) {
          print::printLine("***Report Aborted***");
          aborted = true;
          break;
        }
        if (mode != TotalsMode::TotalsOnly) {
          rows.lineParts(parts);
          printParts(parts);
          if (layout.wrapped) print::printLine("");
          ++lines;
        }
        ++records;
        totals.add([&](std::size_t t) { return rows.number(t); });
        if (!rows.next()) break;
        // The end of the range closes the last group, whatever key the end of the table shows.
        const bool groupEnds = subtotals && (!rows.inRange() || rows.keyChanged());
        if (subtotals && rows.inRange()) rows.keepKey();
        if (groupEnds) {
          lines += 3;
          printParts(layout.subtotalsUnder);
          const std::vector<std::string> texts = totals.texts(run, totals.sub);
          for (std::size_t p = 0; p < layout.subtotals.size(); ++p)
            print::printLine(fillSlots(layout.subtotals[p], static_cast<int>(p), layout.slots, texts));
          print::printLine("");
          std::fill(totals.sub.begin(), totals.sub.end(), 0);
        }
      }
      if (toScreen && options.interactive && (rows.inRange() && !aborted)) {
        waitOnScreen();
        screen::clearScreen();
        screen::setCursor(0, 0);
      }
    }
  });
  if (!started) return 0;
  if (!totals.columns.empty() && out.ok()) {
    if (mode != TotalsMode::TotalsOnly) printParts(layout.totalsUnder);
    const std::vector<std::string> texts = totals.texts(run, totals.grand);
    for (std::size_t p = 0; p < layout.totals.size(); ++p)
      print::printLine(fillSlots(layout.totals[p], static_cast<int>(p), layout.slots, texts));
  }
  // The last page waits too, so that its totals can be read before the screen comes back.
  if (toScreen && options.interactive) waitOnScreen();
  return records;
}

// ---- the browse flag: the whole report in the viewer -------------------------------------------

// Collects the job and writes it as it was printed (code page 437) to the viewer's work file;
// page ejects become line breaks, since the viewer scrolls through the report as one text.
class ViewerFileJob final : public platform::PrintJob {
 public:
  explicit ViewerFileJob(std::string path) : path_(std::move(path)) {}
  platform::IoResult write(std::string_view bytes) override {
    for (char c : bytes) {
      if (c == '\f') text_ += "\r\n";
      else text_ += c;
    }
    return platform::IoResult::success();
  }
  platform::IoResult finish(std::string* where) override {
    platform::FileSystem& fs = *screen::rt().os.files;
    std::unique_ptr<platform::File> file;
    platform::IoResult r = fs.open(path_, platform::OpenMode::Create, &file);
    if (r) r = file->truncate(0);
    if (r) r = file->write(0, text_ + "\r\n");
    if (r && where) *where = path_;
    return r;
  }

 private:
  std::string path_;
  std::string text_;
};

print::OutputRoute viewerRoute(const std::string& path) {
  print::OutputRoute route;
  route.problem = [] { return std::string(); };
  route.open = [path](const platform::JobOptions&, platform::IoResult*) {
    return std::unique_ptr<platform::PrintJob>(std::make_unique<ViewerFileJob>(path));
  };
  return route;
}

// ---- CSV ---------------------------------------------------------------------------------------

std::string csvText(const Value& v, const ColumnSpec& c) {
  switch (v.type()) {
    case values::Type::Number: {
      std::string t = values::formatNumber(v.number(), 30, std::clamp(c.decimals, 0, 15));
      return t.erase(0, t.find_first_not_of(' '));
    }
    case values::Type::Date: {
      if (v.date().blank()) return {};
      const values::Ymd d = v.date().ymd();
      char buf[16];
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
      return buf;
    }
    case values::Type::Logical: return v.logical() ? "T" : "F";
    case values::Type::Text: return guardedText(screen::trimRight(v.text()));  // data, not a formula
    default: return {};
  }
}

void csvRow(std::string& out, const std::vector<std::string>& fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) out += ',';
    appendCsvField(out, fields[i]);
  }
  out += "\r\n";
}

RunResult writeCsv(RunContext& run, const Layout& layout, TotalsMode mode, const std::string& path) {
  if (const std::string problem = print::outputFileProblem(path); !problem.empty())
    return {false, "Cannot write the output file " + path + ": " + problem, 0};
  // The rows go to the file's job in pieces as they are made, so a long report needs no more
  // memory than one piece; the job puts the file in place only when it is whole.
  constexpr std::size_t kPieceBytes = 256 * 1024;
  platform::IoResult r = platform::IoResult::success();
  std::unique_ptr<platform::PrintJob> job = print::openCsvFile(path, &r);
  if (!job) return {false, "Cannot write the output file " + path + ": " + r.message, 0};
  std::string csv;  // code page 437; the output file makes it UTF-8
  auto pass = [&](bool always) {
    if (r && (always || csv.size() >= kPieceBytes)) {
      r = job->write(csv);
      csv.clear();
    }
  };
  std::vector<std::string> row;
  for (std::size_t s : layout.shown) row.push_back(screen::trim(run.definitions()[s].title));
  csvRow(csv, row);
  Totals totals = totalsFor(run.definitions(), layout);
  long records = 0;
  if (run.first()) {
    while (run.inRange() && r) {
      ++records;
      if (mode == TotalsMode::TotalsOnly) {
        totals.add([&](std::size_t t) { return run.rawNumber(totals.columns[t]); });
      } else {
        row.clear();
        for (std::size_t s : layout.shown) row.push_back(csvText(run.rawValue(s), run.definitions()[s]));
        csvRow(csv, row);
        pass(false);
      }
      if (!run.next()) break;
    }
  }
  if (run.failed())
    return {false, "The report stopped: " + failureText(store::st().lastError, "a table could not be read"), records};
  if (mode == TotalsMode::TotalsOnly) {
    row.clear();
    for (std::size_t i = 0; i < totals.columns.size(); ++i)
      row.push_back(
          csvText(Value(static_cast<double>(totals.grand[i]) / totals.scale[i]), run.definitions()[totals.columns[i]]));
    csvRow(csv, row);
  }
  pass(true);
  std::string where;
  if (r) r = job->finish(&where);
  if (!r) return {false, "Cannot write the output file " + path + ": " + r.message, records};
  return {true, "Output went to " + where, records};
}

// The configuration of the report, found by its identifier.
struct Found {
  std::optional<print::PrinterConfig> config;
  bool browse = false;
};

Found findConfiguration(const std::string& pcno) {
  Found f;
  store::ZOFREAD("prnlist", {"prnlist1"});
  table::WorkArea* a = store::area("prnlist");
  if (!a || pcno.empty()) return f;
  if (!a->seek(table::upperAscii(pcno), table::SeekMode::Exact) || !a->found()) return f;
  f.config = print::configFromRecord(*a);
  f.browse = a->value("browse").logical();
  return f;
}

// The folders "data" and "data/" both give "data/cust" for the name "cust".
std::string withFolder(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + (folder.back() == '/' ? "" : "/") + name;
}

}  // namespace

// Only the part before the first plus sign counts, as it leads the sort order. TRANS(qty,'999')
// gives qty and DTOS(shipped) gives shipped, while an UPPER call is kept whole. The search uses an
// upper-cased copy, whose positions also fit the original text. A bare field name or a missing
// closing sign gives "", and the run then has no key range and no groups.
std::string keyExpression(const std::string& indexKey) {
  const std::string first = indexKey.substr(0, indexKey.find('+'));
  auto between = [&](std::size_t from, char close, bool includeOpen) -> std::string {
    const std::size_t end = first.find(close, from);
    if (end == std::string::npos) return {};
    return includeOpen ? first.substr(from, end - from + 1) : first.substr(from, end - from);
  };
  const std::string upper = table::upperAscii(first);
  if (upper.find("TRANS(") != std::string::npos) return between(first.find('(') + 1, ',', false);
  if (upper.find("DTOS") != std::string::npos) return between(first.find('(') + 1, ')', false);
  if (const std::size_t u = upper.find("UPPER("); u != std::string::npos) return between(u, ')', true);
  return {};
}

// Columns are tried in report order and the first match wins. Blank field names are passed over,
// because an empty string is found in every expression and would make that column the key.
int keyColumn(const ReportDefinition& report, const std::string& keyExpr) {
  if (keyExpr.empty()) return -1;
  for (std::size_t i = 0; i < report.columns.size(); ++i) {
    const std::string name = screen::trimRight(report.columns[i].fieldName);
    if (!name.empty() && keyExpr.find(name) != std::string::npos) return static_cast<int>(i);
  }
  return -1;
}

RunResult runReport(const ReportDefinition& report, const FileEntry& entry, const RunOptions& options) {
  store::OwnerScope owner("ZFREE2RUN");
  // A run without questions does not stop for a key either: a failure's message goes by itself.
  struct Attended {
    bool before = screen::rt().attended;
    explicit Attended(bool interactive) { screen::rt().attended = before && interactive; }
    ~Attended() { screen::rt().attended = before; }
  } attended(options.interactive);
  const std::string who = "Printer configuration " + (report.pcno.empty() ? std::string("(none)") : report.pcno);
  Found found = findConfiguration(report.pcno);
  if (!found.config)
    return refuse(options, who + " is not on file: choose another one for the report \"" + report.title +
                               "\" (Enter on it in the Free Form Report Generator's list of reports)");
  print::PrinterConfig config = *found.config;
  if (options.outputFile) {
    config.outputFile = *options.outputFile;
    config.outputFileChosen = true;
  } else if (const std::string problem = print::configOutputFileProblem(config.outputFile); !problem.empty()) {
    return refuse(options, who + ": " + problem);
  }

  // The report's table in the chosen order, and its related tables.
  const std::string index = options.indexFile.empty() ? entry.index : options.indexFile;
  // A report only reads its tables: opened read-only where it opens them (see ZOFREAD).
  store::ZOFREAD(withFolder(entry.path, entry.table), index.empty() ? std::vector<std::string>{} : std::vector{index});
  table::WorkArea* main = store::area(entry.table);
  if (!main) return {false, store::st().lastError.empty() ? "Cannot open " + entry.table : store::st().lastError, 0};
  const bool indexed = main->order() > 0;
  const std::string indexKey = indexed ? main->index(static_cast<std::size_t>(main->order() - 1)).expression() : "";
  std::vector<table::WorkArea*> related;
  bool firstRelation = true;
  for (const RelatedTable& r : entry.related) {
    store::ZOFREAD(withFolder(entry.path, r.table),
                   r.index.empty() ? std::vector<std::string>{} : std::vector{r.index});
    table::WorkArea* child = store::area(r.table);
    if (!child) return {false, store::st().lastError, 0};
    related.push_back(child);
    if (r.relation.empty()) continue;
    if (firstRelation) main->clearRelations();
    firstRelation = false;
    if (table::Status s = main->setRelation(child, "UPPER(" + r.relation + ")"); !s) {
      store::reportFailure(s);
      return {false, s.message(), 0};
    }
  }
  (void)store::ZOF(entry.table);

  std::vector<std::string> leftOut;
  RunContext run(*main, related, report, store::engine().dates(), &leftOut);
  if (run.definitions().empty())
    return refuse(options, "The report \"" + report.title + "\" has no column that its table still has");
  if (!leftOut.empty()) {
    std::string names;
    for (const std::string& n : leftOut) names += (names.empty() ? "" : ", ") + n;
    const std::string note = "Left out, no longer fields of " + entry.table + ": " + names;
    if (options.interactive) screen::ZDIALOGBOX(note);
  }
  ReportDefinition kept = report;
  kept.columns = run.definitions();
  const TotalsMode mode = kept.hasTotals() ? options.mode : TotalsMode::Detail;
  const std::string keyExpr = keyExpression(indexKey);
  run.setRange(keyExpr, keyColumn(kept, keyExpr), indexed);

  std::array<int, 3> widths{};
  for (std::size_t i = 0; i < 3; ++i) widths[i] = config.levels[i].width;
  const Layout layout = buildLayout(kept.columns, widths, mode);

  // In the screens a file already there is replaced only when the user says so; an unattended
  // run replaces its own output, as a nightly job expects.
  if (options.interactive && !config.outputFile.empty() &&
      screen::files().kind(config.outputFile) == platform::FileKind::Regular &&
      !screen::askYesNo("Replace the existing file " + config.outputFile + "?", false))
    return {false, "The report was not printed: " + config.outputFile + " was kept", 0};

  if (endsWith(config.outputFile, ".csv")) {
    RunResult r = writeCsv(run, layout, mode, config.outputFile);
    if (options.interactive) {
      if (r.printed) screen::keepMessage(r.message);
      else screen::ZDIALOGBOX(r.message);
    }
    return r;
  }

  // A width or length left at 0 prints as 80 columns and 66 lines (configFromRecord).
  const int length = config.levels[static_cast<std::size_t>(layout.level - 1)].length;
  const int heads = (report.head1.empty() ? 0 : 1) + (report.head2.empty() ? 0 : 1);
  const int linesLimit = layout.wrapped ? length / 3 - 5 : length - 5;
  if (length <= 5 || linesLimit - heads < 0)
    return refuse(options, who + " leaves no room for records: a page of " + std::to_string(length) +
                               " lines at level " + std::to_string(layout.level));

  if (!options.interactive && config.outputFile.empty() && config.printer == 9)
    return refuse(options, who + " prints to the screen: an output file is needed without a terminal");
  const bool viewer = config.outputFile.empty() && config.printer == 9 && found.browse;
  std::string viewerFile;
  if (viewer) {
    // The whole report goes to a work file of this station, shown in the viewer afterwards.
    viewerFile = store::tablePath(store::workFile(4)) + ".txt";
    config.printer = 0;
    config.reset.clear();
    for (auto& l : config.levels) l.setup.clear();
    print::output().route = viewerRoute(viewerFile);
  }

  Page page;
  const Value ownerName = screen::ZWINSTATIC(screen::slot::Owner);
  page.owner = screen::trimRight(ownerName.isText() ? ownerName.text() : std::string());
  page.title = report.title;
  const platform::LocalDate today = screen::rt().os.clock->today();
  page.date = values::formatDate(values::Date::fromYmd(today.year, today.month, today.day).value_or(values::Date{}),
                                 store::engine().dates());
  page.head1 = report.head1;
  page.head2 = report.head2;
  page.width = config.levels[static_cast<std::size_t>(layout.level - 1)].width;

  RunResult result;
  {
    print::ReportOutput out(config, layout.level, report.title);
    if (!out.ok()) {
      print::output().route.reset();
      const std::string& why = print::output().failure;
      return {false, "The report was not printed" + (why.empty() ? std::string() : ": " + why), 0};
    }
    result.records = printPages(run, layout, mode, page, linesLimit, out.toScreen(), out, options);
    // The reset string goes out as a line of its own.
    if (!out.toScreen() && !viewer && config.outputFile.empty() && !config.reset.empty()) print::printLine("");
    // A table cut short under the run leaves its rows unfinished: the output is abandoned rather
    // than handed over as if it were the whole report.
    result.printed = out.finish(!run.failed());
  }
  if (run.failed()) {
    result.printed = false;
    result.message = "The report stopped: " + failureText(store::st().lastError, "a table could not be read");
  } else {
    result.message = result.printed ? "Output went to " + print::output().lastWhere
                                    : failureText(print::output().failure, "the output was not written");
  }
  if (viewer) {
    if (result.printed && options.interactive)
      (void)output::AD_BROWSEF(viewerFile, false, page.width + 1, report.title);
    (void)screen::rt().os.files->remove(viewerFile);
    // The work file is gone once shown: the message line does not send the user looking for it.
    screen::forgetKeptMessage();
    screen::clearMessageLine();
  }
  return result;
}

}  // namespace kv::freeform
