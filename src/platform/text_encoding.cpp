// The decoder of text_encoding.h over iconv(3).
//
// Design note
// - One conversion descriptor per decoder, reset before each text, so that no state of one field
//   carries into the next.
// - A text of nothing but ASCII bytes is copied without a call: nearly every field of a CSV file
//   is, and the sets a decoder accepts keep ASCII as it is.
// - Names are looked up as given, and a few spellings spreadsheets and people use that the C
//   library does not know ("Latin-1") are given their usual meaning first.
#include "platform/text_encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>

namespace kv::platform {

namespace {

// The names of character sets in capitals (values/text_case.h, the program's one folding rule,
// sits above the platform; these are ASCII names given by the user).
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return s;
}

bool isUtf8Name(const std::string& u) { return u == "UTF-8" || u == "UTF8"; }

std::string systemName(const std::string& name) {
  const std::string u = upper(name);
  if (u == "LATIN-1" || u == "LATIN1") return "ISO-8859-1";
  if (u == "WINDOWS1252") return "WINDOWS-1252";
  return name;
}

bool allAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

class Utf8Decoder final : public TextDecoder {
 public:
  bool identity() const override { return true; }
  bool toUtf8(std::string_view text, std::string* out, std::string*) override {
    out->assign(text);
    return true;
  }
};

class IconvDecoder final : public TextDecoder {
 public:
  IconvDecoder(iconv_t cd, std::string name) : cd_(cd), name_(std::move(name)) {}
  ~IconvDecoder() override { iconv_close(cd_); }
  IconvDecoder(const IconvDecoder&) = delete;
  IconvDecoder& operator=(const IconvDecoder&) = delete;

  bool identity() const override { return false; }

  bool toUtf8(std::string_view text, std::string* out, std::string* error) override {
    if (allAscii(text)) {
      out->assign(text);
      return true;
    }
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    out->resize(text.size() * 4 + 4);  // no single byte becomes more than four bytes of UTF-8
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* to = out->data();
    std::size_t toLeft = out->size();
    if (iconv(cd_, &in, &inLeft, &to, &toLeft) == static_cast<std::size_t>(-1)) {
      char byte[8];
      std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(*in));
      *error =
          std::string("byte ") + byte + " at character " + std::to_string(in - text.data() + 1) + " is not " + name_;
      return false;
    }
    out->resize(out->size() - toLeft);
    return true;
  }

 private:
  iconv_t cd_;
  std::string name_;
};

}  // namespace

std::unique_ptr<TextDecoder> TextDecoder::open(const std::string& name, std::string* error) {
  if (isUtf8Name(upper(name))) return std::make_unique<Utf8Decoder>();
  iconv_t cd = iconv_open("UTF-8", systemName(name).c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    *error = "unknown character set \"" + name + "\"";
    return nullptr;
  }
  auto decoder = std::make_unique<IconvDecoder>(cd, name);
  // The bytes the CSV reader looks for must stand for themselves.
  const std::string probe = "A,;\t\"\r\n";
  std::string back, why;
  char* in = const_cast<char*>(probe.data());
  std::size_t inLeft = probe.size();
  back.resize(64);
  char* to = back.data();
  std::size_t toLeft = back.size();
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  const bool converted = iconv(cd, &in, &inLeft, &to, &toLeft) != static_cast<std::size_t>(-1);
  back.resize(back.size() - toLeft);
  if (!converted || back != probe) {
    *error = "character set \"" + name + "\" does not keep ASCII as it is; a CSV file in it cannot be read";
    return nullptr;
  }
  return decoder;
}

}  // namespace kv::platform
