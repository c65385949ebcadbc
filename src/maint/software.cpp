// Placeholder until the software screens are built.
#include "maint/inventory.h"

namespace kv::maint {

void SOFTWRE(std::string_view) {}
bool ESOFTWRE(int, std::string_view) { return true; }

}  // namespace kv::maint
