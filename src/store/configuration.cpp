/*
 * Builds, reads and writes the configuration file as one string; writeConfiguration adds nothing,
 * so the end byte must already be in what it is given.
 */
#include "store/configuration.h"

#include <cstdint>
#include <memory>

#include "screen/draw.h"

namespace kv::store {

std::string configurationRecord(std::string_view owner, std::string_view colourCode) {
  return screen::padRight(owner, kOwnerWidth) + std::string(colourCode) + '\x1A';
}

std::optional<std::string> readConfiguration(platform::FileSystem& fs, const std::string& path) {
  std::string bytes;
  if (!platform::readWholeFile(fs, path, &bytes)) return std::nullopt;
  // Testing for empty first keeps back() defined; an empty file yields an empty string, not
  // nullopt.
  if (!bytes.empty() && bytes.back() == '\x1A') bytes.pop_back();
  return bytes;
}

void writeConfiguration(platform::FileSystem& fs, const std::string& path, std::string_view bytes) {
  std::unique_ptr<platform::File> file;
  if (!fs.open(path, platform::OpenMode::Create, &file)) return;
  if (file->write(0, bytes)) (void)file->sync();
}

std::string configurationOwner(std::string_view contents) {
  // Contents shorter than 30 characters, even empty, are filled up.
  return screen::padRight(contents.substr(0, kOwnerWidth), kOwnerWidth);
}

}  // namespace kv::store
