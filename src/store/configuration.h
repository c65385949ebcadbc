// The configuration file of an inventory (KOVA.CNF in the data folder): the owner's name in 30
// characters, the screen colour code after it, and byte 26 at the end. Start-up writes it on the
// first start, the colour utility rewrites the code, and start-up and unattended report runs read
// the owner's name for the report titles: all of them through here.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace kv::store {

constexpr std::size_t kOwnerWidth = 30;

// The file's bytes: the owner cut or filled to 30 characters, the colour code and byte 26.
std::string configurationRecord(std::string_view owner, std::string_view colourCode);
// The file read whole with a final byte 26 dropped; nullopt when it cannot be read.
std::optional<std::string> readConfiguration(platform::FileSystem& fs, const std::string& path);
// Writes the bytes; failures are not reported (the name stays in effect for this run).
void writeConfiguration(platform::FileSystem& fs, const std::string& path, std::string_view bytes);
// The owner's name of the contents readConfiguration gives: its first 30 characters, filled
// with blanks.
std::string configurationOwner(std::string_view contents);

}  // namespace kv::store
