/*
 * Applies the table layer's clean-up to each catalogue table in turn, sharing one folder listing
 * between them and joining the removed paths into one list in catalogue order.
 */
#include "store/leftovers.h"

#include "table/leftovers.h"

namespace kv::store {

std::vector<std::string> indexPaths(const TableDef& t, std::string_view prefix) {
  std::vector<std::string> paths;
  // The prefix is joined as it stands: "data/" and "cust" give "data/cust.kvx", but "data" would
  // give "datacust.kvx".
  for (const IndexDef& ix : t.indexes) paths.push_back(std::string(prefix) + ix.file + ".kvx");
  return paths;
}

std::vector<std::string> removeLeftovers(platform::FileSystem& fs, std::string_view prefix) {
  // One listing of the folder for every table instead of a lookup per possible copy name.
  platform::FolderNames listing(fs, std::string(prefix));
  return removeLeftovers(fs, prefix, listing);
}

std::vector<std::string> removeLeftovers(platform::FileSystem& fs, std::string_view prefix,
                                         platform::FolderNames& listing) {
  std::vector<std::string> removed;
  for (const TableDef& t : catalogue()) {
    // No extension is added to the table's path here, while the index paths already end in ".kvx".
    std::vector<std::string> gone =
        table::removeLeftovers(fs, std::string(prefix) + t.name, indexPaths(t, prefix), &listing);
    removed.insert(removed.end(), gone.begin(), gone.end());
  }
  return removed;
}

}  // namespace kv::store
