#include "output/text_viewer.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <deque>
#include <new>

#include "platform/keys.h"
#include "screen/colour_string.h"
#include "screen/colours.h"
#include "screen/draw.h"
#include "screen/message_box.h"
#include "screen/pick_list.h"
#include "screen/runtime.h"
#include "screen/settings.h"

namespace kv::output {

namespace {

// The viewer's own key codes.
namespace vk {
constexpr int Home = 210, End = 211, CtrlPgUp = 132, CtrlPgDn = 172, CtrlHome = 171, CtrlEnd = 170;
constexpr int Up = 5, Down = 24, PgUp = 18, PgDn = 3, Left = 19, Right = 4, CtrlLeft = 1, CtrlRight = 6;
constexpr int Enter = 13, Esc = 27;
}  // namespace vk

constexpr std::string_view kKeyHelp = "PgUp/PgDn/UpAr/DnAr for more,Ctrl-PgUp=Top,CtrlPgDn=Bottom,Ent/Esc=Exit";

// A line ends at a carriage return (with the line feed after it, when there is one), at a line
// feed alone, as text files written on this system end their lines, and at a form feed: a page
// break, which so shows as an empty line where it stands alone before a heading, not as a
// character of the line.
bool endsLine(char c) { return c == '\r' || c == '\n' || c == '\f'; }

// The first line end in [from, to), else to.
const char* firstEnd(const char* from, const char* to) {
  while (from < to && !endsLine(*from)) ++from;
  return from;
}

// The last line end in [from, to), else nullptr.
const char* lastEnd(const char* from, const char* to) {
  while (to > from)
    if (endsLine(*--to)) return to;
  return nullptr;
}

}  // namespace

int viewerKey(int k) {
  switch (k) {
    case key::Home: return vk::Home;  // Ctrl-A gives the same code: it is taken as Home
    case key::End: return vk::End;    // and Ctrl-F as End
    case key::CtrlLeft: return vk::CtrlLeft;
    case key::CtrlRight: return vk::CtrlRight;
    case key::CtrlPgUp: return vk::CtrlPgUp;
    case key::CtrlPgDn: return vk::CtrlPgDn;
    case key::CtrlHome: return vk::CtrlHome;
    case key::CtrlEnd: return vk::CtrlEnd;
    case key::F1: return 141;
    case key::F10: return 140;
    default: break;
  }
  if (k >= key::F9 && k <= key::F2) return 142 + (key::F2 - k);
  // Ctrl-F1 .. Ctrl-F10 run on from 160; Alt-F10 comes before Alt-F1 .. Alt-F9, as F10 does.
  if (k >= key::ctrlFn(10) && k <= key::ctrlFn(1)) return 160 + (key::ctrlFn(1) - k);
  if (k == key::altFn(10)) return 150;
  if (k >= key::altFn(9) && k <= key::altFn(1)) return 151 + (key::altFn(1) - k);
  if (k > 256 && k < 512) {
    static constexpr struct {
      char letter;
      int code;
    } alts[] = {{'q', 200}, {'w', 206}, {'e', 188}, {'r', 201}, {'t', 203}, {'y', 208}, {'u', 204},
                {'i', 192}, {'o', 198}, {'p', 199}, {'a', 184}, {'s', 202}, {'d', 187}, {'f', 189},
                {'g', 190}, {'h', 191}, {'j', 193}, {'k', 194}, {'l', 195}, {'z', 209}, {'x', 207},
                {'c', 186}, {'v', 205}, {'b', 185}, {'n', 197}, {'m', 196}};
    for (const auto& a : alts)
      if (key::alt(a.letter) == k) return a.code;
    if (k >= key::alt('1') && k <= key::alt('8')) return 176 + (k - key::alt('1'));
    if (k == key::alt('9')) return 128;
    if (k == key::alt('0')) return 129;
    if (k == key::alt('-')) return 130;
    if (k == key::alt('=')) return 131;
    return 0;
  }
  if (k < 0 || k > 255) return 0;
  return k;
}

// --- the engine ---------------------------------------------------------------------------------

int DisplayEngine::init(const ViewerSetup& setup) {
  close();
  platform::FileSystem& fs = screen::files();
  const platform::FileKind kind = fs.kind(setup.file);
  if (kind == platform::FileKind::Missing) return viewer::NoFile;
  if (kind != platform::FileKind::Regular) return viewer::AccessDenied;
  std::unique_ptr<platform::File> f;
  if (!fs.open(setup.file, platform::OpenMode::ReadOnly, &f)) return viewer::AccessDenied;
  if (setup.bufferSize < 2 || setup.maxLineLength < 1) return viewer::NoMemory;
  try {
    buf_.assign(static_cast<std::size_t>(setup.bufferSize), '\0');
    // A window row of blanks; a row holding a NUL is copied here so that the NUL shows as a
    // blank, then blanked again.
    const int shown = std::max(setup.left, setup.right) - setup.left + 1;
    lineBuffer_.assign(static_cast<std::size_t>(shown), ' ');
    found_.assign(static_cast<std::size_t>(std::max(setup.top, setup.bottom) - setup.top + 1), Found{});
  } catch (const std::bad_alloc&) {
    buf_.clear();
    return viewer::NoMemory;
  }
  setup_ = setup;
  setup_.exitKeys = setup.exitKeys.substr(0, 25);
  setup_.bottom = std::max(setup_.top, setup_.bottom);
  setup_.right = std::max(setup_.left, setup_.right);
  file_ = std::move(f);
  // A key that moves to another part of the file loads a buffer there: from the file's mapping
  // that is a copy, not a system call.
  file_->mapReads();
  if (!file_->size(&size_)) size_ = 0;
  curRow_ = 0;
  hOffset_ = 0;
  load(0);
  top_ = first_;
  for (int i = 1; i < setup.startLine; ++i)
    if (down() == Step::Reloaded) down();
  redraw_ = true;
  return viewer::Ready;
}

void DisplayEngine::close() {
  if (!file_) return;
  file_.reset();
  buf_ = {};
  lineBuffer_ = {};
  found_ = {};
}

bool DisplayEngine::load(std::uint64_t offset) {
  const std::size_t size = static_cast<std::size_t>(setup_.bufferSize);
  std::size_t got = 0;
  if (!file_->read(offset, size, buf_.data(), &got)) got = 0;
  if (got < size && size_ > size && offset > 0) {
    offset = size_ - size;
    if (!file_->read(offset, size, buf_.data(), &got)) got = 0;
  }
  bufOffset_ = offset;
  len_ = static_cast<int>(got);
  first_ = 0;
  held_ = 0;
  if (bufOffset_ > 0) {
    // The buffer starts inside a line: its lines start after the first line end.
    const int limit = std::min(len_, piece());
    const char* end = firstEnd(buf_.data(), buf_.data() + limit);
    if (end < buf_.data() + limit) {
      first_ = static_cast<int>(end - buf_.data()) + 1;
      if (*end == '\r' && first_ < len_ && buf_[static_cast<std::size_t>(first_)] == '\n') ++first_;
    }
  }
  return got > 0;
}

int DisplayEngine::lineEnd(int s) const {
  const int limit = std::min(len_, s + piece());
  if (limit <= s) return limit;
  return static_cast<int>(firstEnd(buf_.data() + s, buf_.data() + limit) - buf_.data());
}

int DisplayEngine::nextStart(int s) const { return s >= len_ ? -1 : startAfter(s, lineEnd(s)); }

int DisplayEngine::startAfter(int s, int e) const {
  if (e < len_ && buf_[static_cast<std::size_t>(e)] != '\r' && endsLine(buf_[static_cast<std::size_t>(e)]))
    return e + 1;  // a line feed or form feed alone
  if (e < len_ && buf_[static_cast<std::size_t>(e)] == '\r') {
    int n = e + 1;
    if (n < len_) return buf_[static_cast<std::size_t>(n)] == '\n' ? n + 1 : n;
    return holdsEnd() ? n : -1;  // the line feed may follow outside the buffer
  }
  if (e - s >= piece()) return e;  // a piece of an overlong line
  return holdsEnd() ? len_ : -1;   // the last line of the file, or a line running on
}

// *sure (when asked) tells whether the start found is also one of the line starts counted
// forward from the first line start held: it follows a line end found, or it is that first line
// start and the line is no longer than half a buffer. Where no line end lies within half a buffer
// back, counting forward may cut an overlong line into pieces elsewhere.
// s may lie past the buffer: going back, the new buffer ends half a buffer after the old one's
// start, and a top line that was the old buffer's first line start (found up to half a buffer and
// a line end in) starts at the new end or one byte after it, its line end's line feed outside.
// Only the bytes held are searched; the carriage return before that line feed is held.
int DisplayEngine::prevStart(int s, bool* sure) {
  int j = std::min(s, len_);  // the end of the previous line: before its line end
  if (j > first_ && buf_[static_cast<std::size_t>(j - 1)] == '\n' && j - 1 > first_ &&
      buf_[static_cast<std::size_t>(j - 2)] == '\r')
    j -= 2;
  else if (j > first_ && endsLine(buf_[static_cast<std::size_t>(j - 1)])) j -= 1;
  const int limit = std::max(first_, j - piece());
  if (sure) *sure = j - first_ <= piece();
  int n = limit;
  if (j > limit) {
    if (const char* end = lastEnd(buf_.data() + limit, buf_.data() + j)) {
      if (sure) *sure = true;
      n = static_cast<int>(end - buf_.data()) + 1;
      if (*end == '\r' && n < len_ && buf_[static_cast<std::size_t>(n)] == '\n') ++n;
    }
  }
  remember(n, j);
  return n;
}

// No line end lies between start and end: the search went over them. So end is what lineEnd
// gives for start when it is a line end, the end of the buffer, or half a buffer on.
void DisplayEngine::remember(int start, int end) {
  const bool isEnd = end == len_ || endsLine(buf_[static_cast<std::size_t>(end)]) || end - start == piece();
  const int size = static_cast<int>(found_.size());
  newest_ = newest_ + 1 < size ? newest_ + 1 : 0;
  found_[static_cast<std::size_t>(newest_)] = isEnd ? Found{start, end} : Found{};
  held_ = std::min(held_ + 1, size);
}

// Going back finds the window's lines from the bottom row up, the top row's last: row r's line
// is the one found r lines before the latest, unless the window has moved otherwise since.
int DisplayEngine::rowEnd(int r, int s) const {
  if (r < held_) {
    const int i = newest_ >= r ? newest_ - r : newest_ - r + static_cast<int>(found_.size());
    const Found& f = found_[static_cast<std::size_t>(i)];
    if (f.start == s) return f.end;
  }
  return lineEnd(s);
}

// From line s, n lines on: Ok with *out the line reached, End when the file has fewer lines,
// Short when the buffer does.
DisplayEngine::Walk DisplayEngine::walk(int s, int n, int* out) const {
  for (int i = 0; i < n; ++i) {
    const int next = nextStart(s);
    if (next < 0) return Walk::Short;
    s = next;
  }
  if (s >= len_) return holdsEnd() ? Walk::End : Walk::Short;
  if (!holdsEnd() && nextStart(s) < 0) return Walk::Short;
  *out = s;
  return Walk::Ok;
}

void DisplayEngine::reloadForward() {
  const std::uint64_t topAt = topOffset();
  const std::uint64_t size = static_cast<std::uint64_t>(setup_.bufferSize);
  std::uint64_t at = topAt;
  if (size_ > size && at + size > size_) at = size_ - size;
  load(at);
  top_ = static_cast<int>(topAt - bufOffset_);
  first_ = std::min(first_, top_);  // the top line is a line start whatever the buffer's begin
}

void DisplayEngine::reloadBack() {
  const std::uint64_t topAt = topOffset(), was = bufOffset_;
  const std::uint64_t half = static_cast<std::uint64_t>(setup_.bufferSize / 2);
  const int held = held_;
  load(bufOffset_ > half ? bufOffset_ - half : 0);
  top_ = static_cast<int>(topAt - bufOffset_);
  first_ = std::min(first_, top_);
  // The lines found before, which the buffer still holds further on: a page going back across
  // the reload keeps the line ends of its lower rows.
  const std::int64_t by = static_cast<std::int64_t>(was) - static_cast<std::int64_t>(bufOffset_);
  for (Found& f : found_) {
    const std::int64_t start = f.start + by, end = f.end + by;
    const bool kept = f.start >= 0 && start >= 0 && end < len_ && endsLine(buf_[static_cast<std::size_t>(end)]);
    f = kept ? Found{static_cast<int>(start), static_cast<int>(end)} : Found{};
  }
  held_ = held;
}

DisplayEngine::Step DisplayEngine::down() {
  const int below = setup_.browse ? height() : curRow_ + 1;  // the line that must exist
  int line = 0;
  switch (walk(top_, below, &line)) {
    case Walk::End: return Step::Stuck;
    case Walk::Short:
      if (holdsEnd()) return Step::Stuck;
      reloadForward();
      return Step::Reloaded;
    case Walk::Ok: break;
  }
  if (!setup_.browse && curRow_ < height() - 1) {
    ++curRow_;
    return Step::Moved;
  }
  top_ = nextStart(top_);
  redraw_ = true;
  return Step::Moved;
}

DisplayEngine::Step DisplayEngine::up() {
  if (!setup_.browse && curRow_ > 0) {
    --curRow_;
    return Step::Moved;
  }
  if (top_ > first_) {
    top_ = prevStart(top_);
    redraw_ = true;
    return Step::Moved;
  }
  if (bufOffset_ == 0) return Step::Stuck;
  reloadBack();
  return Step::Reloaded;
}

void DisplayEngine::toStart() {
  if (bufOffset_ != 0) load(0);
  top_ = first_;
  curRow_ = 0;
  hOffset_ = 0;
  redraw_ = true;
}

void DisplayEngine::toEnd() {
  if (!holdsEnd()) {
    const std::uint64_t size = static_cast<std::uint64_t>(setup_.bufferSize);
    load(size_ > size ? size_ - size : 0);
  }
  // The last height line starts of the buffer, found back from its end; where going back cannot
  // tell how an overlong line is cut into pieces, counted forward from the first line start.
  int lines = 0, s = len_;
  bool sure = holdsEnd();  // a buffer cut short by a failed read is counted forward
  while (lines < height() && s > first_ && sure) {
    s = prevStart(s, &sure);
    ++lines;
  }
  if (!sure) {
    std::deque<int> starts;
    for (s = first_; s < len_ && s >= 0; s = nextStart(s)) {
      starts.push_back(s);
      if (static_cast<int>(starts.size()) > height()) starts.pop_front();
    }
    s = starts.empty() ? first_ : starts.front();
    lines = static_cast<int>(starts.size());
  }
  top_ = lines == 0 ? first_ : s;
  curRow_ = std::max(0, lines - 1);
  hOffset_ = 0;
  redraw_ = true;
}

bool DisplayEngine::apply(int k) {
  const auto page = [&](Step (DisplayEngine::*move)()) {
    for (int i = 0; i < height(); ++i) {
      Step s = (this->*move)();
      if (s == Step::Reloaded) s = (this->*move)();
      if (s != Step::Moved) break;
    }
    redraw_ = true;
  };
  const auto shift = [&](int by) {
    hOffset_ = std::clamp(hOffset_ + by, 0, maxOffset());
    redraw_ = true;
  };
  switch (k) {
    case vk::Up: up(); break;
    case vk::Down: down(); break;
    case vk::PgUp: page(&DisplayEngine::up); break;
    case vk::PgDn: page(&DisplayEngine::down); break;
    case vk::CtrlPgUp: toStart(); break;
    case vk::CtrlPgDn: toEnd(); break;
    case vk::Left: shift(-setup_.columnStep); break;
    case vk::Right: shift(setup_.columnStep); break;
    case vk::CtrlLeft: shift(-16); break;
    case vk::CtrlRight: shift(16); break;
    case vk::Home: shift(-hOffset_); break;
    case vk::End: shift(maxOffset() - hOffset_); break;
    case vk::Enter:
    case vk::Esc: return false;
    default:
      if (k > 0 && setup_.exitKeys.find(static_cast<char>(k)) != std::string::npos) return false;
  }
  return true;
}

void DisplayEngine::draw() {
  platform::ScreenBuffer& b = screen::buffer();
  const std::uint8_t normal = static_cast<std::uint8_t>(setup_.normalAttr);
  const int shown = width() + 1;
  const int held = setup_.maxLineLength + 1;  // the part of a line that can be scrolled into view
  // A key redraws every row, so the cost of a row is what a key costs: the text is written
  // straight from the buffer and the rest of the row from the blank line buffer; only a row
  // holding a NUL, shown as a blank, is copied there first. One search finds the first NUL the
  // window can show.
  int clean = len_;  // no NUL before this index from the top line on
  if (top_ >= 0 && top_ < len_)
    if (const void* nul = std::memchr(buf_.data() + top_, '\0', static_cast<std::size_t>(len_ - top_)))
      clean = static_cast<int>(static_cast<const char*>(nul) - buf_.data());
  int s = top_;
  for (int r = 0; r < height(); ++r) {
    const int row = setup_.top + r;
    int used = 0;
    const int end = s >= 0 && s < len_ ? rowEnd(r, s) : -1;
    const int next = end >= 0 ? startAfter(s, end) : -1;
    if (end >= 0 && (next >= 0 || holdsEnd())) {
      const int e = std::min(end, s + held);
      const int from = s + hOffset_;
      if (from < e) {
        used = std::min(shown, e - from);
        const char* text = buf_.data() + from;
        if (from + used > clean && std::memchr(text, '\0', static_cast<std::size_t>(used))) {
          char* copy = lineBuffer_.data();
          std::replace_copy(text, text + used, copy, '\0', ' ');
          b.write(row, setup_.left, std::string_view(copy, static_cast<std::size_t>(used)), normal);
          std::fill(copy, copy + used, ' ');
        } else {
          b.write(row, setup_.left, std::string_view(text, static_cast<std::size_t>(used)), normal);
        }
      }
      s = next;
    } else {
      s = -1;
    }
    // The rest of the row is blank: the line buffer holds blanks between uses.
    if (used < shown)
      b.write(row, setup_.left + used, std::string_view(lineBuffer_.data(), static_cast<std::size_t>(shown - used)),
              normal);
  }
}

int DisplayEngine::display() {
  platform::ScreenBuffer& b = screen::buffer();
  platform::Console& con = screen::console();
  const std::uint8_t normal = static_cast<std::uint8_t>(setup_.normalAttr);
  const std::uint8_t highlight = static_cast<std::uint8_t>(setup_.highlightAttr);
  b.setAttr(setup_.top, setup_.left, setup_.bottom, setup_.right, normal);
  redraw_ = true;
  int k = 0;
  for (bool going = true; going;) {
    if (redraw_) {
      redraw_ = false;
      draw();
    }
    const int row = setup_.top + curRow_;
    if (!setup_.browse) b.setAttr(row, setup_.left, row, setup_.right, highlight);
    screen::setCursor(row, setup_.left);
    con.show();
    const auto read = con.readKey(-1);
    k = read ? viewerKey(*read) : vk::Esc;
    if (!setup_.browse) b.setAttr(row, setup_.left, row, setup_.right, normal);
    going = apply(k);
  }
  return k;
}

// --- the routines -------------------------------------------------------------------------------

int FT_DFINIT_(const ViewerSetup& setup) { return platform::Installed<DisplayEngine>::current().init(setup); }

void FT_DFCLOS_() {
  if (platform::Installed<DisplayEngine>::has()) platform::Installed<DisplayEngine>::current().close();
}

int FT_DFSETUP(const ViewerSetup& setup) { return FT_DFINIT_(setup); }

std::string FT_DISPFIL() {
  DisplayEngine& engine = platform::Installed<DisplayEngine>::current();
  assert(engine.open());
  return std::string(1, static_cast<char>(engine.display()));
}

void FT_DFCLOSE() { FT_DFCLOS_(); }

int AD_BROWSEF(std::string_view file, bool offerDelete, int lineWidth, std::string_view title) {
  const std::string f = screen::trimRight(file);
  platform::FileSystem& fs = screen::files();
  if (f.empty() || !fs.exists(f)) return 1;
  const int n = std::max(lineWidth, 80);
  const int step = std::clamp(static_cast<int>((n - 80) / 10.0 + 0.99), 0, 15);

  auto& settings = screen::rt().settings;
  platform::ScreenBuffer& b = screen::buffer();
  const std::string image = b.save(0, 0, 24, 79);
  screen::setColour(settings.text(screen::slot::FrameColour));
  screen::clearScreen();
  const std::string& status = settings.text(screen::slot::StatusColour);
  const std::string line(80, '\xC4');
  screen::sayIn(0, 0, line, status);
  screen::sayIn(23, 0, line, status);
  const std::string top = title.empty() ? f : screen::trim(title).substr(0, 80);
  screen::sayIn(0, std::max(0, 40 - static_cast<int>(top.size()) / 2), top, status);
  screen::sayIn(24, 4, kKeyHelp, settings.text(screen::slot::MessageColour));

  const std::string& code = screen::rt().colour.colourCode;
  ViewerSetup setup;
  setup.file = f;
  setup.top = 1;
  setup.bottom = 22;
  setup.normalAttr = screen::colourDigit(code, 2) + 16 * screen::colourDigit(code, 3);
  setup.highlightAttr = 15;
  setup.browse = true;
  setup.columnStep = step;
  setup.maxLineLength = n;
  DisplayEngine engine;
  EngineScope scope(engine);
  const int ready = FT_DFSETUP(setup);
  if (ready == viewer::Ready) {
    FT_DISPFIL();
    FT_DFCLOSE();
  }
  screen::setColour(settings.text(screen::slot::StandardColour));
  b.restore(0, 0, 24, 79, image);
  if (ready != viewer::Ready) {
    screen::ZDIALOGBOX(f + (ready == viewer::NoMemory                     ? " cannot be shown: not enough memory"
                            : fs.kind(f) == platform::FileKind::Directory ? " is a folder, not a file"
                                                                          : " cannot be opened for reading"));
    return 1;
  }
  if (offerDelete) {
    screen::PopArgs ask;
    ask.top = 15;
    ask.left = 5;
    ask.title = "Delete " + f + " from system?";
    ask.items = {"Yes", "No"};
    ask.current = false;
    ask.escapable = false;
    if (screen::ZPOP(std::move(ask)).logical()) {
      if (platform::IoResult r = fs.remove(f); !r) screen::ZDIALOGBOX(r.message);
    }
  }
  return 1;
}

}  // namespace kv::output
