// Reading what the host tells about itself: the small text files of /etc, /proc and /sys (whose
// size the file system gives as 0, so they are read to their end), the time a file was last
// changed, the host name, and the plain files of a folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kv::platform {

// The whole file, up to maxBytes; false when it cannot be opened or read (missing, not readable
// by this user, a folder).
bool readHostFile(const std::string& path, std::size_t maxBytes, std::string* out);

// The file's last modification, in seconds since 1970 (UTC); false when it cannot be reached.
bool modifiedTime(const std::string& path, std::int64_t* seconds);

// The host's name as the kernel keeps it ("" when it cannot be told).
std::string hostName();

// The date, in the local time zone, of a moment in seconds since 1970, as YYYY-MM-DD.
std::string localIsoDate(std::int64_t seconds);

// The names (no folder) of the plain files in folder whose names end with suffix, sorted; false
// when the folder cannot be read.
bool filesEndingWith(const std::string& folder, const std::string& suffix, std::vector<std::string>* out);

}  // namespace kv::platform
