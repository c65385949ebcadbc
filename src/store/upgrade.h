// ZUPSTRUC: a table brought to a wanted structure, keeping the values of the fields that still
// fit, built beside the old table and moved into place so that a crash leaves one of the two.
#pragma once

#include <string_view>

namespace kv::store {

// Upgrades table (a name in the data directory, without extension) to the structure held in
// the structure description table named description.
void ZUPSTRUC(std::string_view table, std::string_view description);

}  // namespace kv::store
