// The memo editor drives the editing area (text_area.h): ZWORD runs it in a loop so that writing
// the text to a file can leave the area and come back with the text it returned, APIMFUNC is its
// key handler, ZCONTROLK the Ctrl-K menu.
//
// While the area is edited its text carries an end-of-file mark (code 26) at its end, which is
// written with the text to a file; the area itself is given the text without that final mark, so
// the user never types behind it and loses the typing on save.
//
// Text files are UTF-8 on disk and code page 437 inside. Written files get the memo's CR LF line
// ends; a file read may have CR LF, LF or CR line ends, each becomes a line break, and a code 26
// in it ends the text as it ends a file written here. A file is read in pieces of 50 bytes that
// are typed in at the editing area's idle moments; they go through the memo state's own queue
// instead of the keyboard buffer, so their bytes are typed as characters and a whole piece fits.
#include "screen/memo_editor.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "platform/cp437.h"
#include "platform/file.h"
#include "platform/keys.h"
#include "screen/colour_string.h"
#include "screen/draw.h"
#include "screen/field_editor.h"
#include "screen/form_keys.h"
#include "screen/graph_picker.h"
#include "screen/key_wait.h"
#include "screen/message_box.h"
#include "screen/pick_list.h"
#include "screen/runtime.h"
#include "screen/settings.h"
#include "screen/text_area.h"
#include "screen/window.h"

namespace kv::screen {

using platform::CursorShape;

namespace {

constexpr std::size_t kPiece = 50;
constexpr int kNameWidth = 50;
constexpr char kEof = '\x1A';

const std::string& messageColour() { return rt().settings.text(slot::MessageColour); }
void standardColour() { setColour(rt().settings.text(slot::StandardColour)); }
bool isCancel(int key) { return key == rt().settings.number(slot::CancelKey); }

std::string wrapMessage(bool on) { return std::string("Word Wrap ") + (on ? "On  (ALT W)" : "Off (ALT W)"); }

// ---- reading a file into the text ----

void stopRead() {
  MemoRead& read = rt().memo.read;
  read = MemoRead{};
}

// Bytes at the end of s that begin a UTF-8 character the piece cut off.
std::size_t cutCharacter(const std::string& s) {
  const std::size_t n = s.size();
  for (std::size_t back = 1; back <= std::min<std::size_t>(3, n); ++back) {
    const auto b = static_cast<unsigned char>(s[n - back]);
    if ((b & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    return need > back ? back : 0;
  }
  return 0;
}

// CR LF, LF and a lone CR each become the memo's CR LF; a pair cut between two pieces counts once.
std::string memoLineEnds(std::string_view text, bool& afterCr) {
  std::string out;
  for (char c : text) {
    if (c == '\n' && afterCr) {
      afterCr = false;
      continue;
    }
    afterCr = c == '\r';
    if (c == '\r' || c == '\n') out += "\r\n";
    else out += c;
  }
  return out;
}

// Reads the next piece of the file into the typing queue; at the end of the file (or at a
// code 26 in it, or when it cannot be read) the read ends.
void feedPiece() {
  MemoState& m = rt().memo;
  MemoRead& read = m.read;
  char buf[kPiece];
  std::size_t got = 0;
  const platform::IoResult io = read.file->read(read.offset, kPiece, buf, &got);
  if (!io) got = 0;
  read.offset += got;
  std::string bytes = std::exchange(read.carry, {}) + std::string(buf, got);
  bool end = got == 0;
  if (!end) {
    const std::size_t cut = cutCharacter(bytes);
    read.carry = bytes.substr(bytes.size() - cut);
    bytes.resize(bytes.size() - cut);
  }
  if (const auto mark = bytes.find(kEof); mark != std::string::npos) {
    bytes.resize(mark);
    end = true;
  }
  m.typed += memoLineEnds(platform::utf8ToCp437(bytes), read.afterCr);
  if (end) stopRead();
}

bool reading() { return rt().memo.read.file != nullptr; }
bool keyWaiting() { return !rt().memo.typed.empty() || console().peekKey() != 0; }

// ---- the file name prompts ----

// Asks for a file name on the message line; "" after Esc or an empty answer.
std::string askName(const std::string& prompt, const std::string& start) {
  const int col = 3 + static_cast<int>(prompt.size());
  GetArgs get;
  get.row = ZMSGLINE();
  get.col = col;
  get.value = values::Value(padRight(start, kNameWidth));
  get.message = prompt;
  get.picture = "@S" + std::to_string(std::min(kNameWidth, 80 - col));
  const values::Value answer = ZGET(get);
  if (isCancel(console().lastKey())) return {};
  return trim(answer.text());
}

// ---- writing the text to a file ----

bool writeNew(const std::string& name, const std::string& data) {
  std::unique_ptr<platform::File> file;
  if (!files().open(name, platform::OpenMode::Create, &file)) return false;
  return static_cast<bool>(file->write(0, data));
}

// Appends after the last real character: end-of-file marks at the file's end are written over.
bool appendTo(const std::string& name, const std::string& data) {
  std::unique_ptr<platform::File> file;
  if (!files().open(name, platform::OpenMode::ReadWrite, &file)) return false;
  std::uint64_t end = 0;
  if (!file->size(&end)) return false;
  while (end > 0) {
    char c = 0;
    std::size_t got = 0;
    if (!file->read(end - 1, 1, &c, &got) || got != 1) return false;
    if (c != kEof) break;
    --end;
  }
  const std::string tail = "\r\n" + data;
  return file->write(end, tail) && file->truncate(end + tail.size());
}

void writeToFile(const std::string& text) {
  MemoState& m = rt().memo;
  const std::string name = askName("Enter file path & name to write memo to", m.lastWriteName);
  if (name.empty()) return;
  m.lastWriteName = name;
  const std::string data = platform::cp437ToUtf8(text);
  bool ok = true;
  if (!files().exists(name)) {
    ok = writeNew(name, data);
  } else {
    PopArgs pop;
    pop.items = {"Overwrite", "Append", "Cancel"};
    pop.top = 16;
    pop.left = 15;
    pop.title = "File Exists";
    pop.current = values::Value(3);
    const int choice = static_cast<int>(ZPOP(std::move(pop)).number());
    if (choice == 1) ok = writeNew(name, data);
    if (choice == 2) ok = appendTo(name, data);
  }
  if (!ok) ZDIALOGBOX("Error writing to file " + name);
}

// ---- the character grid ----

// Runs the grid (or, with show false, types the last pick again); inside the memo editor the
// pick is typed as a character whatever its code.
void pickGraphChar(bool show) {
  const int c = ZGETGRAPH(show);
  MemoState& m = rt().memo;
  if (m.active && !isCancel(console().lastKey())) m.pendingPick = c;
}

void bindGraphKey() {
  MemoState& m = rt().memo;
  if (m.graphKeyBound) return;
  m.graphKeyBound = true;
  // F7 repeats the last pick without the grid, for drawing a run of the same line character.
  SETKEY(key::F7, [](const std::string&, int, const std::string&) { pickGraphChar(false); });
}

void showRowColumn(int line, int column) {
  const std::string row = padRight(std::to_string(line - 1), 4);
  const std::string col = padRight(std::to_string(column), 3);
  sayIn(ZMSGLINE(), 55, "Row: " + row + " Column: " + col, messageColour());
  standardColour();
}

// The key the area did not handle, when no file piece is due.
int keyAction(int mode) {
  MemoState& m = rt().memo;
  const int k = console().lastKey();
  if (k == key::ctrl('w')) return area::Ignore;  // saving goes through Esc and "Accept"
  if (k == key::Esc || k == key::alt('x')) {
    if (mode == area::KeyUnchanged) return area::Abandon;
    setCursorShape(CursorShape::Hidden);
    PopArgs pop;
    pop.items = {"Accept", "Re-Try", "Cancel"};
    pop.top = 15;
    pop.left = 5;
    pop.title = "Memo Action";
    pop.current = values::Value("R");
    pop.width = 1;
    const std::string choice = ZPOP(std::move(pop)).text();
    if (choice == "A") return area::Save;
    if (choice == "C") return area::Abandon;
    return area::Ignore;
  }
  if (k == key::Ins || k == key::alt('i')) {
    if (!m.editable) return area::Default;
    m.insert = !m.insert;
    return area::ToggleInsert;
  }
  if (k == key::alt('w')) {
    m.wordWrap = !m.wordWrap;
    sayIn(ZMSGLINE(), 15, wrapMessage(m.wordWrap), messageColour());
    standardColour();
    return area::ToggleWrap;
  }
  if (k == key::ctrl('k')) {
    ZCONTROLK();
    return m.leaveRequest != 0 ? area::Save : area::Default;
  }
  return area::Default;
}

}  // namespace

int APIMFUNC(int mode, int line, int column) {
  Runtime& r = rt();
  MemoState& m = r.memo;
  m.result = area::Default;
  if (mode == area::Start) return m.result;
  if (mode == area::Idle) {
    if (line > m.lineLimit) console().putKey(key::Up);
    setCursorShape(CursorShape::Hidden);
    showRowColumn(line, column);
    setCursorShape(r.keyWait.idleCursor);
    if (reading() && !keyWaiting()) ZCONTROLK();
    return m.result;
  }
  if (reading() && !keyWaiting()) {
    ZCONTROLK();
    return m.result;
  }
  m.result = keyAction(mode);
  setCursorShape(m.insert ? CursorShape::Block : r.keyWait.idleCursor);
  return m.result;
}

void ZCONTROLK() {
  MemoState& m = rt().memo;
  if (!reading()) {
    setCursorShape(CursorShape::Hidden);
    PopArgs pop;
    // Resizing belongs to an editor with its own window, which no screen here opens.
    pop.items = {"Write to a file", "Read from a file", "Graphics Characters", PickItem("Size Window", false, false)};
    pop.top = 15;
    pop.left = 10;
    pop.title = "Options";
    pop.current = values::Value(std::string(1, m.lastOption));
    pop.width = 1;
    const std::string choice = ZPOP(std::move(pop)).text();
    if (isCancel(console().lastKey())) {
      stopRead();
      return;
    }
    if (!choice.empty() && choice[0] != ' ') m.lastOption = choice[0];
    if (m.lastOption == 'R') {
      const std::string name = askName("Enter file path & name to read", "");
      if (!name.empty()) {
        // Only a plain file: a device or a pipe could type in without end, and while a file is
        // read the keys only feed it.
        std::unique_ptr<platform::File> file;
        if (files().kind(name) == platform::FileKind::Regular &&
            files().open(name, platform::OpenMode::ReadOnly, &file)) {
          m.read = MemoRead{};
          m.read.file = std::move(file);
        } else {
          ZDIALOGBOX("File does not exist");
        }
      }
    } else if (m.lastOption == 'W') {
      SETSIZE(2);
    } else if (m.lastOption == 'G') {
      pickGraphChar(true);
      bindGraphKey();
    }
  }
  // A piece that only held the start of a character or the LF of a CR LF types nothing: read on,
  // so that the area does not wait for a key while the file is still being read.
  if (m.lastOption == 'R')
    while (reading() && m.typed.empty()) feedPiece();
}

int SETSIZE() { return rt().memo.leaveRequest; }

int SETSIZE(int request) { return std::exchange(rt().memo.leaveRequest, request); }

std::string ZWORD(const WordArgs& args) {
  Runtime& r = rt();
  MemoState& m = r.memo;

  const bool keyBar = ZBKEY();
  ZBKEY(false);
  std::string screen;
  int window = 0;
  if (args.ownWindow) {
    screen = buffer().save(0, 0, 24, 79);
    window = ZNEWWINDOW(1, std::max(0, args.top - 1), std::max(0, args.left - 1), std::min(22, args.bottom + 1),
                        std::min(79, args.right + 1));
  }
  m.area = {args.top, args.left, args.bottom, args.right};
  m.editable = args.editable;
  m.active = true;
  m.pendingPick.reset();

  std::string text = args.text;
  const bool appended = text.find(kEof) == std::string::npos;
  if (appended) text += kEof;
  m.wordWrap = true;

  TextAreaHooks hooks;
  hooks.handler = [](int mode, int line, int column) { return APIMFUNC(mode, line, column); };
  hooks.readKey = [&r, &m] {
    KeyWaitState& w = r.keyWait;
    const bool insertMode = w.insertMode;
    w.insertMode = m.editable && m.insert;  // the key wait shows the cursor by the insert mode
    const int k = keyWait({"", 0, true});
    w.insertMode = insertMode;
    const std::optional<int> pick = std::exchange(m.pendingPick, std::nullopt);
    return pick && *pick == k ? area::Literal + k : k;
  };
  hooks.takeTyped = [&m] { return std::exchange(m.typed, {}); };

  int lastCode = area::Abandon;
  for (;;) {
    const int width = args.right - args.left;
    const int lineLength = args.lineLength > 0 ? args.lineLength : width;
    sayIn(ZMSGLINE(), 0, padRight("               " + wrapMessage(m.wordWrap), 80), messageColour());
    standardColour();
    const CursorShape shape = cursorShape();
    if (args.editable) setCursorShape(m.insert ? CursorShape::Block : CursorShape::Underline);

    SETSIZE(0);
    m.text = text;
    // The area edits the text without its final end-of-file mark (see the top of the file).
    const bool mark = !text.empty() && text.back() == kEof;
    TextArea editing(mark ? std::string_view(text).substr(0, text.size() - 1) : std::string_view(text),
                     {args.top, args.left, args.bottom, args.right, lineLength}, args.editable);
    editing.setInsert(m.insert);
    editing.setWordWrap(m.wordWrap);
    lastCode = editing.run(hooks, standardAttr());
    // An abandoned run gives back its text byte for byte (the area writes every line end as CR LF).
    if (lastCode != area::Abandon) text = editing.text() + (mark ? std::string(1, kEof) : std::string());
    m.text = text;
    setCursorShape(shape);

    const int request = SETSIZE();
    if (request == 0) break;
    if (request == 2) writeToFile(text);
  }

  if (lastCode == area::Save) {
    std::replace(text.begin(), text.end(), '\0', ' ');
    text.resize(std::min(text.size(), text.find(kEof)));
    if (r.editor.memoFlag) r.editor.memoFlag = true;
  } else if (appended && !text.empty() && text.back() == kEof) {
    text.pop_back();
  }

  stopRead();
  m.typed.clear();
  m.pendingPick.reset();
  m.active = false;
  // The last key must not stay Esc, or the screen that called would take it as its own.
  platform::Console& con = console();
  if (con.peekKey() == 0 && con.putKey(0)) con.readKey(0);
  else con.setLastKey(0);
  if (args.ownWindow) {
    ZREVWINDOW(window);
    buffer().restore(0, 0, 24, 79, screen);
  }
  if (keyBar) ZBKEY(true);
  return text;
}

}  // namespace kv::screen
