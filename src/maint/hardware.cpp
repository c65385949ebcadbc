// Placeholder until the hardware screens are built.
#include "maint/inventory.h"

namespace kv::maint {

void HARDWRE(std::string_view) {}
bool EHARDWRE(int, std::string_view) { return true; }

}  // namespace kv::maint
