// Output files: a printer configuration with an output file sends every job routed through it
// to that file instead of its printer. A name ending in ".pdf" (any case) gives a PDF of the
// printed pages; any other name a plain text file in UTF-8 whose lines end with LF, ending with a
// newline, the form feeds kept (print jobs and printer-folder files keep the printer's CR LF).
//
// A regular file is written beside the target under a hidden temporary name, synced, given the old
// file's owner, group and mode and renamed over it when the job ends, so the file is either the
// whole new output or what it was before; a failed or abandoned job leaves no partial file. A
// device or FIFO is written into, never replaced; a link is followed (platform::openFileJob). A
// text file is written as it prints; a PDF is laid out from all its pages at the end, so its job
// holds what was printed until then.
//
// The configurations are shared by every station, so the output file they name is a name inside
// the data folder: a run on one station writes nowhere another user's entry chose outside it. A
// file the caller names itself (--output) may be anywhere.
#pragma once

#include <memory>
#include <string>

#include "platform/printer.h"
#include "print/output_state.h"

namespace kv::print {

// "" when the file can be written: its folder exists and takes new files, and the name is no
// folder; otherwise why not.
std::string outputFileProblem(const std::string& path);

// "" when name may be a configuration's output file: a relative path without ".." in it; otherwise
// why not. The editors refuse such a name when it is stored and every run when it is used.
std::string configOutputFileProblem(const std::string& name);

// A job that ends as the file; lineWidth sizes the PDF's font, title is the PDF's title. nullptr
// with *error set when the file cannot be opened for writing (a FIFO nothing reads from, a folder
// that refuses new files).
std::unique_ptr<platform::PrintJob> openOutputFile(const std::string& path, int lineWidth, platform::IoResult* error,
                                                   const std::string& title = {});

// A CSV file for spreadsheets: a text file that begins with the UTF-8 byte-order mark, by which
// a spreadsheet's default import knows the file is UTF-8 and not its own code page. nullptr with
// *error set as openOutputFile.
std::unique_ptr<platform::PrintJob> openCsvFile(const std::string& path, platform::IoResult* error);

// The route that sends every job to the file (output_state.h).
print::OutputRoute outputFileRoute(const std::string& path, int lineWidth);

}  // namespace kv::print
