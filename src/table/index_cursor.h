// A cursor over an index file: a position in its (key, recno) order that follows the changes of
// every open of the file. The moves read pages through the IndexFile's cache and lock (see the
// note at the top of index_file.cpp); how a move notices another open's change is in the class
// comment below.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "table/index_file.h"
#include "table/status.h"

namespace kv::table {

// A position in (key, recno) order. States: on an entry, at eof (after the last entry, or nothing
// found) or at bof (before the first entry). next() from bof goes to the first entry, prev() from
// eof to the last; next() at eof and prev() at bof stay put. Before every move the cursor re-reads
// the header under a shared lock (inside a read hold the hold did that once, and in exclusive use
// there is nothing to read again); when the change counter moved it repositions by the (key, recno)
// it stands on, so next() goes to the first entry after it and prev() to the last entry before it,
// also when that entry was removed meanwhile. A cursor must not outlive its IndexFile. A move that
// gives Busy leaves the position as it was; any other failed move leaves the cursor at eof.
class IndexFile::Cursor {
 public:
  // EachMove: every move checks the file for changes by other opens (for interactive use).
  // EachPage: steps inside an already read page need no file access; the check happens when the
  // cursor enters another page (for long ordered scans; changes by others show a page later).
  // AtHand: as EachPage, and a step into the next leaf needs no file access either when the cache
  // holds that leaf (read at the file's change counter as last checked): for a reader that checks
  // the file itself before it reads anything new (the work area's read holds, whose batches take
  // their records and leaves at one moment).
  enum class Follow { EachMove, EachPage, AtHand };

  Status first();
  Status last();
  // Soft seek: the first entry whose key is >= key, comparing only key.size() bytes (a partial key
  // when shorter than keyWidth; a longer key is compared on its first keyWidth bytes). *matched
  // tells whether that entry's key starts with key. Eof when every key is smaller.
  Status seek(std::string_view key, bool* matched = nullptr);
  // The entry (key, recno) itself (key must be keyWidth bytes); when it is absent the cursor stands
  // on the first entry after it (or eof) and *found is false.
  Status seekExact(std::string_view key, std::uint32_t recno, bool* found = nullptr);
  Status next();
  Status prev();

  bool eof() const { return state_ == Where::Eof; }
  bool bof() const { return state_ == Where::Bof; }
  bool onEntry() const { return state_ == Where::On; }
  // The current entry; empty / 0 when not on an entry.
  std::string_view key() const;
  std::uint32_t recno() const;

  void setFollow(Follow f) { follow_ = f; }

  // Without file access (EachPage or AtHand, and the page read at the file's current change
  // counter): whether the next step in that direction stays on the current page, and whether it
  // needs no file access (AtHand: also into the next leaf when the cache holds it); and the record
  // numbers of the entries from the current one on in that direction, along the page and the leaves
  // after it that the cache holds, at most max of them (only the current one when the page is not
  // at hand).
  bool stepsInPage(bool forward) const;
  bool stepsAtHand(bool forward) const;
  // Whether the page the cursor stands in was read before the file's current change counter.
  bool stale() const { return state_ == Where::On && (!leaf_ || counter_ != ix_->state_.counter); }
  // A stale cursor finds its place again by the (key, recno) it stands on: on that entry when it
  // is still there, else on the first entry after it (forward) or the last before it.
  Status revalidate(bool forward);
  std::vector<std::uint32_t> recnosAhead(bool forward, std::size_t max) const;
  // The leaves a scan of about entries more entries from here in that direction goes to next (as
  // many as hold that many, judged by the current page), for a read hold to read with the header
  // (IndexFile::beginRead): those that the cache does not hold yet. The first is the current
  // leaf's link; those after it are the following children of its parent page when the cache
  // holds that (none known otherwise). Empty when the page is not at hand. No file access.
  std::vector<std::uint32_t> pagesAhead(bool forward, std::size_t entries) const;

 private:
  friend class IndexFile;
  enum class Where { On, Eof, Bof };
  explicit Cursor(IndexFile* ix) : ix_(ix) {}
  Status locate(const char* target, bool after);
  Status step(bool forward);
  Status stepLocked(bool forward);
  void setOn(std::uint32_t pno, const PagePtr& leaf, int idx);
  // first() or last(): positions on the first or the last entry.
  Status edge(bool last);
  // The neighbour leaf of page in that direction when the cache holds it (0 otherwise).
  std::uint32_t cachedNeighbour(const kvx::Page& page, bool forward) const;
  bool pageAtHand() const;

  IndexFile* ix_;
  Where state_ = Where::Eof;
  Follow follow_ = Follow::EachMove;
  std::string entry_;  // current key + big-endian recno
  std::uint32_t leafPno_ = 0;
  PagePtr leaf_;
  int idx_ = 0;
  std::uint64_t counter_ = 0;  // leaf_/idx_ are valid while the file's counter equals this
};

}  // namespace kv::table
