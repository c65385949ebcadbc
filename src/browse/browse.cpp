// Placeholder until the browser is built: every browse ends at once.
#include "browse/browse.h"

namespace kv::browse {

int ZBROWSE(int& level, std::string_view, std::string_view, int, int, int, std::string_view, const values::Value&,
            std::string_view, const values::Value&) {
  level = 0;
  return code::Leave;
}
void ZSETUPS() {}
void ZREDISP(bool) {}
void ZZREDISP() {}
int ZPUTBROWSE(int, int, int) { return 1; }
void ZBLINEUP() {}
void ZBLINEDOWN() {}
void ZGETOUT() {}
void ZBFLUSH(int) {}
void ZRELBROWSE() {}
bool ZSETSCROLL() { return true; }
bool ZSETSCROLL(bool) { return true; }
bool EMPTYINMES(const values::Value&) { return true; }

}  // namespace kv::browse
