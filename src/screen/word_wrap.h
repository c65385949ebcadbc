// Breaking text into lines of a given width at word boundaries, as message boxes and the memo
// printer lay out their text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv::screen {

// Breaks text into lines of at most width characters. Lines break at the last blank that
// fits; a word longer than the width is cut at the width. A CR LF or a lone LF ends a line
// (so memo texts keep their paragraphs); the memo editor's soft break (code 141 before LF)
// counts as a blank. Returned lines carry no trailing blanks; blank lines inside the text are
// kept, and an empty text has no lines. A width below 1 is taken as 1.
std::vector<std::string> wordWrap(std::string_view text, int width);

}  // namespace kv::screen
