// Output files: a printer configuration with an output file sends every job routed through it
// to that file instead of its printer. A name ending in ".pdf" (any case) gives a PDF of the
// printed pages; any other name a plain text file in UTF-8 with the form feeds kept.
//
// The job is written beside the target under a hidden temporary name, synced and renamed over it
// when it ends, so the file is either the whole new output or what it was before; a failed or
// abandoned job leaves no partial file. A text file is written as it prints; a PDF is laid out
// from all its pages at the end, so its job holds what was printed until then.
#pragma once

#include <memory>
#include <string>

#include "platform/printer.h"
#include "screen/output_state.h"

namespace kv::output {

// "" when the file can be written: its folder exists and takes new files, and the name is no
// folder; otherwise why not.
std::string outputFileProblem(const std::string& path);

// A job that ends as the file; lineWidth sizes the PDF's font, title is the PDF's title.
std::unique_ptr<platform::PrintJob> openOutputFile(const std::string& path, int lineWidth,
                                                   const std::string& title = {});

// A CSV file for spreadsheets: a text file that begins with the UTF-8 byte-order mark, by which
// a spreadsheet's default import knows the file is UTF-8 and not its own code page.
std::unique_ptr<platform::PrintJob> openCsvFile(const std::string& path);

// The route that sends every job to the file (screen/output_state.h).
screen::OutputRoute outputFileRoute(const std::string& path, int lineWidth);

}  // namespace kv::output
