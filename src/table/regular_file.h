// A table, memo or index file is a regular file, or it is refused before anything opens it.
//
// Why before: an open for reading of a FIFO waits until another program opens it for writing, and
// a read from it waits for bytes, so a FIFO at a table's place would hang a screen or a nightly
// check with nothing on the screen. A device would be read as if it held a table, and written
// (or truncated) by a rebuild; a folder cannot be opened as a file at all. Each gets a message
// naming it, and nothing rebuilds over it: what the user put there stays for the user to look at.
#pragma once

#include <string>
#include <string_view>

#include "platform/file.h"
#include "table/status.h"

namespace kv::table {

// Ok when path is a regular file or missing (the caller's NotFound), otherwise Invalid naming it:
// "<what> <path> is a folder, not a file" or "... is a device or a pipe, not a regular file".
Status refuseSpecialFile(platform::FileSystem& fs, const std::string& path, std::string_view what);
// The open's own question, with one lookup of the name (on a network folder each is a round trip
// to the server): NotFound with notFound when nothing is at path, Invalid as above for a folder, a
// device or a pipe, Ok for a regular file.
Status requireRegularFile(platform::FileSystem& fs, const std::string& path, std::string_view what,
                          std::string notFound);

}  // namespace kv::table
