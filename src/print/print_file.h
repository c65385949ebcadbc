// Sending a whole file, byte for byte, to the local printer (printer 0) as one raw job, as the
// manual is printed.
#pragma once

#include <string>

namespace kv::print {

// Prints the file unchanged on the local printer. true when the job was handed over (the
// message line says where it went); false with the reason in a message box when the file
// cannot be read or the printer fails.
bool printFileUnchanged(const std::string& path);

}  // namespace kv::print
