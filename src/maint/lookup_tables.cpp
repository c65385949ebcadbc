// Placeholder until the lookup-table screens are built.
#include "maint/lookup_tables.h"

namespace kv::maint {

void VENDOR() {}
void TYPES() {}
void HTYPE() {}
bool EVENDOR(int, const std::optional<std::string>&) { return true; }
bool ETYPES(int, const std::optional<std::string>&) { return true; }
bool EHTYPE(int, const std::optional<std::string>&) { return true; }

}  // namespace kv::maint
