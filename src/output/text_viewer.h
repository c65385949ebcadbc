// The text-file viewer: a display engine that shows a file of any size in a window of the
// screen while holding only one block of it (the buffer, 4096 bytes by default), its line
// buffer and the line ends of the window's rows, and the full-screen viewer around it
// (AD_BROWSEF).
//
// Lines end at a carriage return, a line feed right after it belonging to the line end, at a
// line feed alone and at a form feed (a page break, shown as the end of a line). A line
// longer than the maximum line length shows its first characters only. So that the engine
// always finds line ends in its buffer, a line longer than half the buffer is taken in pieces
// of half a buffer, each shown as a line of its own.
//
// The buffer moves through the file as the window does: going back it is reloaded from half a
// buffer before its start, going forward from the top line's offset (never past the end of
// the file). A single-line move that needs lines outside the buffer only reloads it, and the
// next key moves; page moves go on across reloads. Keys are read from the keyboard directly,
// not through the key wait: help, hot keys and the blanker do not run inside the viewer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cache_line_allocator.h"
#include "platform/file.h"
#include "platform/installed.h"

namespace kv::output {

struct ViewerSetup {
  std::string file;
  int top = 0, left = 0, bottom = 24, right = 79;
  int startLine = 1;
  int normalAttr = 7, highlightAttr = 15;
  std::string exitKeys;  // key codes as characters; only the first 25 count
  bool browse = false;   // no current-line highlight; the arrows scroll the text
  int columnStep = 1;
  int maxLineLength = 255;
  int bufferSize = 4096;
};

// Codes of FT_DFSETUP.
namespace viewer {
constexpr int Ready = 0, NoFile = 2, AccessDenied = 5, NoMemory = 8;
}

// The engine's state: one file at a time.
class DisplayEngine {
 public:
  enum class Step { Moved, Reloaded, Stuck };

  int init(const ViewerSetup& setup);  // FT_DFINIT_
  void close();                        // FT_DFCLOS_
  bool open() const { return file_ != nullptr; }
  // Runs the key loop; returns the key code that ended it (in the viewer's key codes).
  int display();
  // Applies one key in the viewer's codes; false when the key ends the display.
  bool apply(int key);
  void draw();

  // For tests and the benchmark: the buffer's place and the window's.
  std::uint64_t bufferOffset() const { return bufOffset_; }
  std::size_t bufferBytes() const { return buf_.size(); }
  std::uint64_t topOffset() const { return bufOffset_ + static_cast<std::uint64_t>(top_); }
  int currentRow() const { return setup_.top + curRow_; }
  int horizontalOffset() const { return hOffset_; }

 private:
  enum class [[nodiscard]] Walk{Ok, End, Short};
  bool load(std::uint64_t offset);
  bool holdsEnd() const { return bufOffset_ + len_ >= size_; }
  int piece() const { return std::max(1, setup_.bufferSize / 2); }
  int lineEnd(int s) const;            // index of the line's line end, or of its end without one
  int nextStart(int s) const;          // -1 when the line is not complete in the buffer
  int startAfter(int s, int e) const;  // nextStart of line s whose lineEnd is e
  int prevStart(int s, bool* sure = nullptr);
  void remember(int start, int end);
  int rowEnd(int r, int s) const;  // lineEnd of the line at s shown in row r
  Walk walk(int s, int n, int* out) const;
  int height() const { return setup_.bottom - setup_.top + 1; }
  int width() const { return setup_.right - setup_.left; }
  int maxOffset() const { return std::max(0, setup_.maxLineLength - width()); }
  Step down();
  Step up();
  void toStart();
  void toEnd();
  void reloadForward();
  void reloadBack();

  ViewerSetup setup_;
  std::unique_ptr<platform::File> file_;
  std::uint64_t size_ = 0;
  std::vector<char, platform::CacheLineAllocator<char>> buf_;  // see the allocator for why
  std::string lineBuffer_;
  // The lines prevStart found in the buffer (a reload going back keeps those it still holds),
  // the latest height of them in a ring: going back finds the window's lines from the bottom
  // up, so draw need not search them again.
  struct Found {
    int start = -1, end = -1;  // a line start and what lineEnd gives for it
  };
  std::vector<Found> found_;
  int newest_ = 0, held_ = 0;
  std::uint64_t bufOffset_ = 0;
  int len_ = 0;
  int first_ = 0;  // first line start held
  int top_ = 0;
  int curRow_ = 0;
  int hOffset_ = 0;
  bool redraw_ = true;
};

// The program's key code as the viewer's key code (Home 210, Ctrl-PgDn 172, F1 141 ...).
int viewerKey(int programKey);

// The engine of the running viewer, installed for its lifetime (one file at a time).
using EngineScope = platform::Installed<DisplayEngine>::Scope;

// The engine's routines; they work on the installed engine.
int FT_DFSETUP(const ViewerSetup& setup);
std::string FT_DISPFIL();
void FT_DFCLOSE();
int FT_DFINIT_(const ViewerSetup& setup);
void FT_DFCLOS_();

// AD_BROWSEF: shows the file full-screen (rows 1-22) with its name on top and the key help at
// the bottom; lineWidth (80 and more) sets the longest line and the sideways step; with
// offerDelete asks "Delete FILE from system?" afterwards (not escapable; No preselected). A title
// takes the place of the file's name on top (a report shown from a work file is named by its
// own title). Returns 1. A file that does not exist returns at once; one that cannot be shown is
// reported.
int AD_BROWSEF(std::string_view file, bool offerDelete = false, int lineWidth = 80, std::string_view title = {});

}  // namespace kv::output
