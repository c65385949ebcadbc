// The scan as a JSON document, the form a scan travels in from the host to the inventory. The
// format is versioned: "format" names it and "version" is kScanVersion; a reader takes its own
// version and older ones and refuses a newer one (it cannot know what that holds), naming the
// version. Members it does not know are ignored, members it knows must have their type. The layout
// is documented in the README ("Host discovery").
#pragma once

#include <string>

#include "discover/scan.h"

namespace kv::discover {

inline constexpr int kScanVersion = 1;
inline constexpr const char* kScanFormat = "kovasto-scan";

// The document, indented, ending in a line feed.
std::string scanToJson(const Scan& scan);

// Reads a document; false with *error (a sentence naming the member) when it is not a scan of a
// version this program reads.
bool scanFromJson(const std::string& text, Scan* out, std::string* error);

}  // namespace kv::discover
