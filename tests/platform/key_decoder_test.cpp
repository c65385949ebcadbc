#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "support/temp_folder.h"

namespace kv::platform {
namespace {

// Input pieces as they arrive; kPause between pieces stands for the input falling quiet long
// enough for a pending ESC to count alone.
const std::string kPause = "<pause>";

// Keys are taken out after every piece, in the order they were decoded. The last flush() settles
// what is still held at the end, so a row ending in a bare ESC gives Esc even without a closing
// kPause.
std::vector<int> decode(const std::vector<std::string>& pieces) {
  KeyDecoder d;
  std::vector<int> keys;
  auto drain = [&] {
    while (auto k = d.next()) keys.push_back(*k);
  };
  for (const auto& p : pieces) {
    // The marker is recognized by its text, so a row cannot feed the characters of kPause as one
    // piece of input.
    if (p == kPause) d.flush();
    else d.feed(p);
    drain();
  }
  d.flush();
  drain();
  return keys;
}

// One row of the table. The name also becomes part of the test's name, so two rows must still
// differ after their punctuation and spaces have turned into underscores.
struct Case {
  const char* name;
  std::vector<std::string> pieces;
  std::vector<int> keys;
};

class KeyDecoderCases : public ::testing::TestWithParam<Case> {};

TEST_P(KeyDecoderCases, Decodes) {
  const Case& c = GetParam();
  EXPECT_EQ(decode(c.pieces), c.keys) << c.name;
  // Bytes that trickle in one by one (without a pause between them) decode the same.
  std::vector<std::string> bytes;
  for (const auto& p : c.pieces) {
    // A pause is passed on whole. Split into characters it would be fed as typed text, and the ESC
    // before it would join with what follows.
    if (p == kPause) bytes.push_back(p);
    else
      for (char ch : p) bytes.emplace_back(1, ch);
  }
  EXPECT_EQ(decode(bytes), c.keys) << c.name << ", byte by byte";
}

const Case kCases[] = {
    // Plain bytes.
    {"enter as CR and LF", {"\r\n"}, {key::Enter, key::Enter}},
    {"both backspaces", {"\x7f\x08"}, {key::Backspace, key::Backspace}},
    {"tab and ctrl letters", {"\t\x01\x03\x11\x13\x1a"}, {key::Tab, 1, 3, 17, 19, 26}},
    {"ctrl-d is the same code as right", {"\x04"}, {key::Right}},
    {"nul is no key", {std::string("a\0b", 3)}, {'a', 'b'}},
    {"printable ascii", {"Az ~"}, {'A', 'z', ' ', '~'}},
    // Function keys in their several spellings.
    {"f1-f4 as SS3", {"\x1bOP\x1bOQ\x1bOR\x1bOS"}, {key::F1, key::F2, key::F3, key::F4}},
    {"f1-f5 as tilde", {"\x1b[11~\x1b[12~\x1b[15~"}, {key::F1, key::F2, key::F5}},
    {"f6-f12",
     {"\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~"},
     {key::F6, key::F7, key::F8, key::F9, key::F10, key::F11, key::F12}},
    {"console f1-f5", {"\x1b[[A\x1b[[E"}, {key::F1, key::F5}},
    {"shifted f1 is f1", {"\x1b[1;2P"}, {key::F1}},
    {"ctrl and alt function keys",
     {"\x1b[1;5P\x1b[11;5~\x1b[21;5~\x1b[1;3P\x1b[15;3~\x1b[21;3~\x1b[1;7S"},
     {key::ctrlFn(1), key::ctrlFn(1), key::ctrlFn(10), key::altFn(1), key::altFn(5), key::altFn(10), key::ctrlFn(4)}},
    // Navigation, with and without Ctrl.
    {"arrows normal and application",
     {"\x1b[A\x1b[B\x1b[D\x1b[C\x1bOA\x1bOD"},
     {key::Up, key::Down, key::Left, key::Right, key::Up, key::Left}},
    {"home end in three spellings",
     {"\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~"},
     {key::Home, key::End, key::Home, key::End, key::Home, key::End, key::Home, key::End}},
    {"ins del pgup pgdn", {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"}, {key::Ins, key::Del, key::PgUp, key::PgDn}},
    {"ctrl arrows",
     {"\x1b[1;5A\x1b[1;5B\x1b[1;5D\x1b[1;5C"},
     {key::CtrlUp, key::CtrlDown, key::CtrlLeft, key::CtrlRight}},
    {"ctrl home end pgup pgdn",
     {"\x1b[1;5H\x1b[1;5F\x1b[5;5~\x1b[6;5~"},
     {key::CtrlHome, key::CtrlEnd, key::CtrlPgUp, key::CtrlPgDn}},
    {"ctrl with shift still ctrl; shift alone plain", {"\x1b[1;6A\x1b[1;2A"}, {key::CtrlUp, key::Up}},
    {"rxvt ctrl forms", {"\x1bOa\x1bOd\x1b[5^\x1b[7^"}, {key::CtrlUp, key::CtrlLeft, key::CtrlPgUp, key::CtrlHome}},
    {"shift-tab and keypad enter", {"\x1b[Z\x1bOM"}, {key::ShiftTab, key::Enter}},
    // Alt keys.
    {"alt letters by ESC prefix",
     {"\x1bw\x1bX\x1bi\x1b"
      "E"},
     {key::alt('w'), key::alt('x'), key::alt('i'), key::alt('e')}},
    {"alt-w alt-x codes", {"\x1bw\x1bx"}, {273, 301}},
    {"alt digits",
     {"\x1b"
      "1\x1b"
      "0"},
     {key::alt('1'), key::alt('0')}},
    {"alt minus and equals", {"\x1b-\x1b=\xad"}, {386, 387, 386}},
    {"alt letters as meta bytes", {"\xf7\xe5"}, {key::alt('w'), key::alt('e')}},
    {"alt-o is ESC O then a pause", {"\x1bO", kPause, "x"}, {key::alt('o'), 'x'}},
    {"characters with modifiers as numbers", {"\x1b[27;5;97~\x1b[120;3u"}, {key::ctrl('a'), key::alt('x')}},
    // Ctrl-J, -M and -H given as numbers are the keys their bytes are (a fuzzer found Ctrl-J handed
    // out as a line feed, which no screen takes).
    {"ctrl letters with a byte of their own",
     {"\x1b[106;5u\x1b[74;7u\x1b[109;5u\x1b[104;5u"},
     {key::Enter, key::Enter, key::Enter, key::Backspace}},
    // The lone Esc.
    {"esc then pause", {"\x1b", kPause}, {key::Esc}},
    {"esc esc", {"\x1b\x1b", kPause}, {key::Esc, key::Esc}},
    {"esc before a non-letter", {"\x1b,"}, {key::Esc, ','}},
    {"esc, pause, then a letter is not alt", {"\x1b", kPause, "w"}, {key::Esc, 'w'}},
    // Split sequences.
    {"sequence in single bytes", {"\x1b", "[", "1", ";", "5", "A"}, {key::CtrlUp}},
    {"sequence split after ESC O", {"\x1bO", "P"}, {key::F1}},
    {"utf-8 split", {"\xc3", "\xa9", "\xe2\x94", "\x80"}, {0x82, 0xC4}},
    // Unknown and broken input is dropped, and what follows still decodes.
    {"unknown csi dropped", {"\x1b[99~a\x1b[?1;2cb\x1b[200~c"}, {'a', 'b', 'c'}},
    {"cut-off csi at pause dropped", {"\x1b[1;", kPause, "a"}, {'a'}},
    {"csi broken by a control byte", {"\x1b[1\rx"}, {key::Enter, 'x'}},
    {"overlong sequence skipped", {"\x1b[" + std::string(100, '1') + "~z"}, {'z'}},
    {"mouse report dropped", {"\x1b[<0;10;5Mq"}, {'q'}},
    // Typed characters.
    {"utf-8 to code page 437", {"é", "ü", "½", "░", "╔", "√", "■"}, {0x82, 0x81, 0xAB, 0xB0, 0xC9, 0xFB, 0xFE}},
    {"no code page 437 form dropped", {"€中a"}, {'a'}},
    {"characters of the control range dropped", {"§¶☺a"}, {'a'}},
    {"invalid utf-8 dropped", {"\xe2\x94(", "\xed\xa0\x80", "\xe0\x80\xaf", "b"}, {'(', 'b'}},
    {"a lone lead byte is a meta byte", {"\xc3("}, {key::alt('c'), '('}},
    {"lone continuation byte is no alt key",
     {"\x80"
      "a"},
     {'a'}},
};

INSTANTIATE_TEST_SUITE_P(All, KeyDecoderCases, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string n = info.param.name;
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

// An unfinished sequence must show as pending and not as a key. ESC [ 1 ; 5 waits for its final
// letter, and E2 94 waits for 80, which completes U+2500, byte 0xC4 in code page 437.
TEST(KeyDecoder, PendingUntilComplete) {
  KeyDecoder d;
  d.feed("\x1b[1;5");
  EXPECT_TRUE(d.pending());
  EXPECT_FALSE(d.hasKey());
  d.feed("A");
  EXPECT_FALSE(d.pending());
  EXPECT_EQ(d.next(), key::CtrlUp);
  d.feed("\xe2\x94");
  EXPECT_TRUE(d.pending());
  d.feed("\x80");
  EXPECT_EQ(d.next(), 0xC4);
  // The three UTF-8 bytes make one key, with nothing left over from them.
  EXPECT_FALSE(d.next());
}

// A Latin-1 terminal sends "ä" as the one byte 0xE4.
KeyDecoder::SingleByteSet latin1() {
  KeyDecoder::SingleByteSet set{};
  for (std::size_t i = 0; i < set.size(); ++i) set[i] = static_cast<char32_t>(0x80 + i);
  return set;
}

TEST(KeyDecoder, ASingleByteTerminalTypesItsOwnCharacters) {
  KeyDecoder d;
  d.setSingleByteSet(latin1());
  d.feed(
      "J\xE4rvinen \xA7\xD7"
      "\x1b"
      "a\xE9");
  std::vector<int> keys;
  d.flush();
  while (auto k = d.next()) keys.push_back(*k);
  // The section sign is code page 437's control byte 21 and the sign of multiplication it lacks:
  // both are no keys. ESC and a letter stay Alt and the letter.
  EXPECT_EQ(keys, (std::vector<int>{'J', 0x84, 'r', 'v', 'i', 'n', 'e', 'n', ' ', key::alt('a'), 0x82}));
}

// The character set of a Latin-1 locale, built for the test in its own folder; the plain and the
// UTF-8 locales give none.
TEST(KeyDecoder, TheLocalesSingleByteSetIsRead) {
  test::TempDir dir;
  const std::string build =
      "localedef -i de_DE -f ISO-8859-1 " + dir.file("de_DE.ISO-8859-1") + " 2>" + dir.file("log");
  if (std::system(build.c_str()) != 0) GTEST_SKIP() << "localedef cannot build a Latin-1 locale here";
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  const char* oldPath = std::getenv("LOCPATH");
  const std::string keptPath = oldPath ? oldPath : "";
  ::setenv("LOCPATH", dir.path().c_str(), 1);
  std::optional<KeyDecoder::SingleByteSet> set;
  if (std::setlocale(LC_CTYPE, "de_DE.ISO-8859-1")) set = localeSingleByteSet();
  std::setlocale(LC_CTYPE, "C");
  const bool plain = localeSingleByteSet().has_value();
  const bool utf8 = std::setlocale(LC_CTYPE, "C.UTF-8") && localeSingleByteSet().has_value();
  std::setlocale(LC_CTYPE, before.c_str());
  if (oldPath) ::setenv("LOCPATH", keptPath.c_str(), 1);
  else ::unsetenv("LOCPATH");
  ASSERT_TRUE(set.has_value());
  EXPECT_EQ((*set)[0xE4 - 0x80], U'\u00E4');
  EXPECT_EQ((*set)[0xA7 - 0x80], U'\u00A7');
  EXPECT_FALSE(plain);
  EXPECT_FALSE(utf8);
}

}  // namespace
}  // namespace kv::platform
