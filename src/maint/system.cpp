// Placeholder until the system screens are built.
#include "maint/inventory.h"

namespace kv::maint {

void SYSTEM() {}
bool ESYSTEM(int) { return true; }

}  // namespace kv::maint
