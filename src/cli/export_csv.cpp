/*
 * Streams the live records of one table to a sink callback as CSV or as one JSON object a line.
 * The exporter finishes any interrupted replacement, opens the files, then collects records into
 * batches; each batch is formatted into a shared text buffer that goes to the sink whenever it is
 * large enough, and once more at the end. The command entry point looks the table up first, then
 * supplies a sink for standard output or for a file job, and turns the resulting status into an
 * exit code. A sink failure stops the export at once.
 */
#include "cli/export_csv.h"

#include "cli/json_output.h"
#include "freeform/csv_text.h"
#include "platform/printer.h"
#include "table/table_replace.h"
#include "values/text_case.h"

namespace kv::cli {

using table::Status;

namespace {

// A threshold, not a limit: the size is tested after a whole record, so a piece runs over by up to
// one record and never ends inside one.
constexpr std::size_t kPieceBytes = 1 << 20;

}  // namespace

const store::TableDef* tableByName(CliContext& cx, const std::string& name) {
  if (const store::TableDef* t = store::findTable(name)) return t;
  std::string names;
  for (const auto& t : store::catalogue()) names += (names.empty() ? "" : ", ") + t.name;
  cx.messages << "kovasto: there is no table \"" << name << "\" (the tables are " << names << ")\n";
  return nullptr;
}

Status exportTable(CliContext& cx, const store::TableDef& t, const std::function<Status(std::string_view)>& sink,
                   ExportForm form) {
  const std::string base = cx.path(t.name);
  // A replacement cut off by a crash is finished first, as every open by the program does.
  if (Status s = retryWhileBusy(cx, "Waiting for use of file " + base + ".dbf. Please wait...",
                                [&] { return table::finishInterruptedReplace(cx.files, base); });
      !s)
    return s;
  TableFiles files;
  if (Status s = openTableFiles(cx, base, &files); !s) return s;
  table::DbfFile& dbf = *files.dbf;
  // Without this a table with memo fields whose memo file did not open would go out with those
  // texts empty.
  if (dbf.hasMemo() && !files.memo) return files.memoStatus;

  std::string piece;
  piece.reserve(kPieceBytes + 4096);
  const bool json = form.format == Format::Json;
  std::vector<std::string> names;
  for (const table::FieldDef& f : dbf.fields()) names.push_back(values::lowerAscii(f.name));
  if (!json) {
    if (form.bom) piece += "\xEF\xBB\xBF";
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i) piece += ',';
      freeform::appendCsvField(piece, names[i]);
    }
    piece += "\r\n";
  }
  // One object for every record: each record sets every field, so the keys stay in field order
  // and only the values change.
  nlohmann::ordered_json object;

  std::uint32_t count = 0;
  if (Status s = dbf.recordCount(&count); !s) return s;
  RecordReader reader(dbf, count);
  // The live records are taken a batch at a time and the batch's memo texts read together: on a
  // network file system every read is a round trip to the server, one for the whole batch.
  constexpr std::size_t kBatchRecords = 256;
  std::vector<std::pair<std::uint32_t, std::string>> batch;
  std::vector<std::uint32_t> blocks;
  std::vector<std::string> texts;
  // Works in two passes over the batch. The first gathers the memo block of every memo field, the
  // second formats the records and takes the texts back by position, so both must visit records
  // and fields in the same order. With two memo fields, the third record's are texts[4] and
  // texts[5].
  auto emit = [&]() -> Status {
    blocks.clear();
    for (const auto& [r, bytes] : batch)
      for (std::size_t i = 0; i < dbf.fields().size(); ++i) {
        const table::FieldDef& f = dbf.fields()[i];
        if (f.type != 'M') continue;
        std::uint32_t block = 0;
        const std::string_view stored =
            std::string_view(bytes).substr(dbf.fieldOffset(i), static_cast<std::size_t>(f.width));
        if (Status s = table::parseMemoReference(stored, &block); !s)
          return Status::corrupt(dbf.path() + ": record " + std::to_string(r) + ", field " + f.name + ": " +
                                 s.message());
        blocks.push_back(block);
      }
    texts.assign(blocks.size(), std::string());
    if (files.memo && !blocks.empty()) {
      if (Status s = files.memo->readMany(blocks, &texts); !s) return s;
    }
    std::size_t memo = 0;
    for (const auto& [r, bytes] : batch) {
      for (std::size_t i = 0; i < dbf.fields().size(); ++i) {
        const table::FieldDef& f = dbf.fields()[i];
        if (i && !json) piece += ',';
        if (f.type == 'M') {
          const std::string& text = texts[memo++];
          if (json) object[names[i]] = memoJson(text);
          else freeform::appendCsvField(piece, freeform::exportMemoText(text));
          continue;
        }
        const std::string_view stored =
            std::string_view(bytes).substr(dbf.fieldOffset(i), static_cast<std::size_t>(f.width));
        if (!json) {
          freeform::appendCsvField(piece, freeform::exportFieldText(f, stored));
        } else if (Status s = fieldJson(f, stored, &object[names[i]]); !s) {
          return Status::corrupt(dbf.path() + ": record " + std::to_string(r) + ", " + s.message());
        }
      }
      if (json) appendJsonLine(piece, object);
      else piece += "\r\n";
      if (piece.size() >= kPieceBytes) {
        // The sink must be done with the piece when it returns, as the buffer is cleared and
        // reused.
        if (Status s = sink(piece); !s) return s;
        piece.clear();
      }
    }
    batch.clear();
    return Status::success();
  };
  std::uint32_t r = 0;
  std::string_view bytes;
  while (reader.next(&r, &bytes)) {
    // The first byte of a record is its deletion mark, and deleted records do not count towards
    // the batch.
    if (bytes[0] == '*') continue;
    // The bytes are copied because the batch is formatted only after the reader has moved on.
    batch.emplace_back(r, std::string(bytes));
    if (batch.size() == kBatchRecords) {
      if (Status s = emit(); !s) return s;
    }
  }
  // The last batch is usually short of 256 records and would otherwise be lost.
  if (Status s = emit(); !s) return s;
  // The loop ends the same way at the end of the table and on a read error; only the status tells
  // them apart.
  if (!reader.status()) return reader.status();
  return sink(piece);
}

int runExport(CliContext& cx, const std::string& table, const std::string& outputFile, std::ostream& out,
              ExportForm form) {
  // An unknown name returns before any output is opened, with its message already printed.
  const store::TableDef* t = tableByName(cx, table);
  if (!t) return kExitCannotRun;
  Status s;
  if (outputFile.empty() || outputFile == "-") {
    s = exportTable(
        cx, *t,
        [&](std::string_view piece) {
          out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
          return out ? Status::success() : Status::ioError("cannot write to standard output");
        },
        form);
    if (s) out.flush();
    // Buffered bytes may fail only at the flush, after every write has looked good.
    if (s && !out) s = Status::ioError("cannot write to standard output");
  } else {
    // A plain file is written beside and renamed into place, so it is whole or as it was; a
    // device or FIFO is written into (platform::openFileJob).
    platform::IoResult io;
    std::unique_ptr<platform::PrintJob> file = platform::openFileJob(cx.files, outputFile, &io);
    s = file ? Status::success() : Status::ioError(io.message);
    if (s)
      s = exportTable(
          cx, *t,
          [&](std::string_view piece) {
            const platform::IoResult w = file->write(piece);
            return w ? Status::success() : Status::ioError(w.message);
          },
          form);
    // Finishing is reached only when every piece was written, so a partial export is not put in
    // place of the old file.
    if (s) {
      const platform::IoResult f = file->finish(nullptr);
      if (!f) s = Status::ioError(f.message);
    }
  }
  if (!s) {
    cx.messages << "kovasto: export of " << t->name << " failed: " << s.message() << "\n";
    return exitStatusOf(s);
  }
  return kExitOk;
}

}  // namespace kv::cli
