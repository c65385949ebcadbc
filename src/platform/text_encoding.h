// Text of another character set made UTF-8, field by field: what an import reads from a file
// written in a spreadsheet's code page (Windows-1252, Latin-1) before it becomes the tables' code
// page as UTF-8 input does. The C library's converters do the work; UTF-8 itself passes through.
//
// Only character sets that keep the ASCII bytes as they are: the CSV reader finds commas, quotes
// and line breaks in the bytes as read, so a set that writes them otherwise (a two-byte one) is
// refused when it is named.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace kv::platform {

class TextDecoder {
 public:
  // The decoder from the character set called name ("UTF-8", "Windows-1252", "Latin-1", or any
  // name the C library knows); null with *error set for a name it does not know or a set that
  // does not keep ASCII.
  static std::unique_ptr<TextDecoder> open(const std::string& name, std::string* error);
  virtual ~TextDecoder() = default;

  // Whether the input is UTF-8 already (then toUtf8 copies).
  virtual bool identity() const = 0;
  // text as UTF-8 in *out; false with *error ("byte 0x81 at character 4 is not Windows-1252")
  // when text holds a byte the set does not define.
  virtual bool toUtf8(std::string_view text, std::string* out, std::string* error) = 0;
};

}  // namespace kv::platform
