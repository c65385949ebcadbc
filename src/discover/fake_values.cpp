/*
 * Tells filler serial numbers and UUIDs from real ones by folding them to lower-case letters and
 * digits and comparing the result with known texts. The UUID check runs the serial check first, so
 * both use the same list.
 */
#include "discover/fake_values.h"
#include "values/text_case.h"

#include <cctype>
#include <string>

namespace kv::discover {

namespace {

// Lower case, letters and digits only: "To Be Filled By O.E.M." -> "tobefilledbyoem".
std::string folded(std::string_view s) {
  std::string out;
  for (char c : s)
    if (std::isalnum(static_cast<unsigned char>(c))) out += values::lowerAscii(c);
  return out;
}

// Entries must be written already folded, without capitals, spaces or punctuation, or they can
// never match.
const char* const kPlaceholders[] = {
    "tobefilledbyoem",
    "tobefilledbyoemtobefilledbyoem",
    "defaultstring",
    "notspecified",
    "notapplicable",
    "notavailable",
    "none",
    "na",
    "null",
    "unknown",
    "invalid",
    "oem",
    "systemserialnumber",
    "chassisserialnumber",
    "basebordserialnumber",
    "baseboardserialnumber",
    "serialnumber",
    "systemproductname",
    "123456789",
    "0123456789",
    "1234567890",
    "12345678",
};

}  // namespace

bool isFakeSerial(std::string_view serial) {
  const std::string f = folded(serial);
  // A serial of punctuation only, such as "---", folds to nothing and counts as fake.
  if (f.empty()) return true;
  // A serial of a single character, such as "7", is caught here too.
  if (f.find_first_not_of(f[0]) == std::string::npos) return true;  // 0000..., ffff..., xxxx...
  for (const char* p : kPlaceholders)
    if (f == p) return true;
  return false;
}

bool isFakeUuid(std::string_view uuid) {
  if (isFakeSerial(uuid)) return true;
  // The sequence some firmware fills in: 03000200-0400-0500-0006-000700080009.
  return folded(uuid) == "03000200040005000006000700080009";
}

}  // namespace kv::discover
