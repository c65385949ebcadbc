// The moves of IndexFile::Cursor (index_cursor.h): each takes the tree lock shared for its length,
// re-reads the header state and, when the change counter moved since the cursor last stood on its
// entry, finds its place again by the (key, recno) it stands on.
#include "table/index_cursor.h"

#include <algorithm>
#include <cstring>

namespace kv::table {

using namespace kvx;

// The cursor works through a pointer to this object, so the index must outlive it.
IndexFile::Cursor IndexFile::cursor() { return Cursor(this); }

// The view points into the cursor's own copy of the entry, so the next move that lands on an entry
// overwrites it; copy the key to keep it longer.
std::string_view IndexFile::Cursor::key() const {
  if (state_ != Where::On) return {};
  return std::string_view(entry_.data(), std::size_t(ix_->keyWidth_));
}

std::uint32_t IndexFile::Cursor::recno() const {
  if (state_ != Where::On) return 0;
  return getBE32(entry_.data() + ix_->keyWidth_);
}

// Keeps a copy of the entry bytes beside the page, so the place can be found again by value once
// the page is out of date. The counter taken here is what later moves compare against, so the page
// must belong to the current header state.
void IndexFile::Cursor::setOn(std::uint32_t pno, const PagePtr& leaf, int idx) {
  state_ = Where::On;
  leafPno_ = pno;
  leaf_ = leaf;
  idx_ = idx;
  counter_ = ix_->state_.counter;
  entry_.assign(leaf->d + ix_->geo_.leafAt(idx), ix_->geo_.entry);
}

// Under the shared lock: positions on the first entry >= target (after: > target).
Status IndexFile::Cursor::locate(const char* target, bool after) {
  std::uint32_t lp = 0;
  PagePtr leaf;
  KV_TRY(ix_->descend(target, nullptr, &lp, &leaf));
  int pos = leafLowerBound(*leaf, ix_->geo_, target);
  int n = pageCount(*leaf);
  // Only an exact match is stepped over. If the target has since been deleted, the lower bound is
  // already the entry after it, and one more step would skip an entry.
  if (after && pos < n && std::memcmp(leaf->d + ix_->geo_.leafAt(pos), target, ix_->geo_.entry) == 0) ++pos;
  // Everything in this leaf lies before the wanted place, so the answer is the first entry of the
  // next leaf; without one the cursor is at the end.
  if (pos == n) {
    std::uint32_t next = pageNext(*leaf);
    if (next == 0) {
      state_ = Where::Eof;
      leaf_.reset();
      return Status::success();
    }
    if (n > 0) {
      // Copied out because the call below replaces the page these bytes lie in.
      std::string lastHere(leaf->d + ix_->geo_.leafAt(n - 1), ix_->geo_.entry);
      KV_TRY(ix_->crossTo(next, lastHere.data(), true, &leaf));
    } else {
      KV_TRY(ix_->readLeaf(next, &leaf));
    }
    lp = next;
    pos = 0;
  }
  setOn(lp, leaf, pos);
  return Status::success();
}

Status IndexFile::Cursor::first() { return edge(false); }
Status IndexFile::Cursor::last() { return edge(true); }

Status IndexFile::Cursor::edge(bool last) {
  Guard g(ix_, false);
  KV_TRY(g.status());
  Status st = ix_->checkHeader();
  std::uint32_t lp = 0;
  PagePtr leaf;
  if (st.isOk()) st = ix_->edgeLeaf(last, &lp, &leaf);
  if (!st.isOk()) {
    state_ = Where::Eof;
    return st;
  }
  // An empty tree gives Eof from either end, for last() as well as first().
  if (pageCount(*leaf) == 0) {
    state_ = Where::Eof;
    leaf_.reset();
  } else {
    setOn(lp, leaf, last ? pageCount(*leaf) - 1 : 0);
  }
  return Status::success();
}

// A short key acts as a prefix: with width 8, "AB" is padded with zeros to find the first entry
// not below it, and only those 2 bytes are compared for matched, so "ABCDEFGH" counts. A key
// longer than the width is cut for the search but never matches.
Status IndexFile::Cursor::seek(std::string_view key, bool* matched) {
  const int kw = ix_->keyWidth_;
  // The smallest entry with that key (record number 0), on the stack: a seek allocates nothing.
  char target[kMaxKeyWidth + 4];
  std::memset(target, 0, ix_->geo_.entry);
  std::memcpy(target, key.data(), std::min(key.size(), std::size_t(kw)));
  Guard g(ix_, false);
  KV_TRY(g.status());
  Status st = ix_->checkHeader();
  if (st.isOk()) st = locate(target, false);
  if (!st.isOk()) state_ = Where::Eof;
  if (matched)
    *matched = st.isOk() && state_ == Where::On && key.size() <= std::size_t(kw) &&
               std::memcmp(entry_.data(), key.data(), key.size()) == 0;
  return st;
}

Status IndexFile::Cursor::seekExact(std::string_view key, std::uint32_t recno, bool* found) {
  if (found) *found = false;
  std::string target;
  // Encoded before anything moves, so a key that cannot be encoded leaves the cursor where it was.
  KV_TRY(ix_->encodeEntry(key, recno, &target));
  Guard g(ix_, false);
  KV_TRY(g.status());
  Status st = ix_->checkHeader();
  if (st.isOk()) st = locate(target.data(), false);
  if (!st.isOk()) state_ = Where::Eof;
  // Without an exact hit the cursor still moves, to the next greater entry or to Eof.
  if (found) *found = st.isOk() && state_ == Where::On && entry_ == target;
  return st;
}

bool IndexFile::Cursor::pageAtHand() const {
  return state_ == Where::On && follow_ != Follow::EachMove && leaf_ && counter_ == ix_->state_.counter;
}

bool IndexFile::Cursor::stepsInPage(bool forward) const {
  if (!pageAtHand()) return false;
  return forward ? idx_ + 1 < pageCount(*leaf_) : idx_ > 0;
}

// Returns 0 for no usable neighbour, as the page links do. An empty leaf is refused too, since
// callers go straight to its first or last entry.
std::uint32_t IndexFile::Cursor::cachedNeighbour(const Page& page, bool forward) const {
  const std::uint32_t pno = forward ? pageNext(page) : pagePrev(page);
  const Page* p = ix_->cachedPage(pno);
  return p && pageType(*p) == kLeaf && pageCount(*p) > 0 ? pno : 0;
}

bool IndexFile::Cursor::stepsAtHand(bool forward) const {
  if (stepsInPage(forward)) return true;
  return pageAtHand() && follow_ == Follow::AtHand && cachedNeighbour(*leaf_, forward) != 0;
}

std::vector<std::uint32_t> IndexFile::Cursor::pagesAhead(bool forward, std::size_t entries) const {
  // A bound on one read-ahead, whatever the guess: 256 KiB of pages.
  constexpr std::size_t kMostLeaves = 64;
  std::vector<std::uint32_t> out;
  if (state_ != Where::On || !leaf_ || entries == 0) return out;
  // One leaf more than the entries fill, up to the cap: 1000 entries at 100 to a leaf give 11. The
  // inner max avoids dividing by zero on an empty leaf.
  const std::size_t max = std::min(kMostLeaves, entries / std::max<std::size_t>(1, std::size_t(pageCount(*leaf_))) + 1);
  const std::uint32_t link = forward ? pageNext(*leaf_) : pagePrev(*leaf_);
  if (link == 0) return out;
  // Pages already cached are passed over without counting towards max; false means the list is
  // full.
  const auto wanted = [&](std::uint32_t pno) {
    if (!ix_->cachedPage(pno)) out.push_back(pno);
    return out.size() < max;
  };
  if (!wanted(link)) return out;
  // The parent, found from the root through the cache alone (descending by the entry the cursor
  // stands on), lists the leaves after the link before any of them is read.
  const Geometry& g = ix_->geo_;
  const Page* p = ix_->cachedPage(ix_->state_.root);
  // Stops one level above the leaves: at height 3 it goes down once, at height 2 the root is
  // already the parent. A level missing from the cache ends the search, leaving just the link.
  for (std::uint32_t depth = 0; p && depth + 2 < ix_->state_.height; ++depth)
    p = pageType(*p) == kInterior ? ix_->cachedPage(childOf(*p, g, childFor(*p, g, entry_.data()))) : nullptr;
  if (!p || ix_->state_.height < 2 || pageType(*p) != kInterior) return out;
  const int n = pageCount(*p), step = forward ? 1 : -1;
  const int at = childFor(*p, g, entry_.data());
  // The cached parent is used only if it agrees with the leaf about both this page and its
  // neighbour. At the parent's first or last child the neighbour hangs under another parent, so
  // the list ends there too.
  if (childOf(*p, g, at) != leafPno_ || at + step < 0 || at + step > n || childOf(*p, g, at + step) != link) return out;
  // Starts two children away because the link, one away, was handled above.
  for (int c = at + 2 * step; c >= 0 && c <= n; c += step)
    if (!wanted(childOf(*p, g, c))) break;
  return out;
}

std::vector<std::uint32_t> IndexFile::Cursor::recnosAhead(bool forward, std::size_t max) const {
  std::vector<std::uint32_t> out;
  if (state_ != Where::On) return out;
  // With an outdated page only the entry's own copy can be relied on, so the list is just the
  // current record.
  if (!leaf_ || counter_ != ix_->state_.counter) {
    out.push_back(recno());
    return out;
  }
  const Page* page = leaf_.get();
  // Starts at the current entry, so its record number comes first in the list.
  int i = idx_;
  while (out.size() < max) {
    const int n = pageCount(*page);
    for (; i >= 0 && i < n && out.size() < max; i += forward ? 1 : -1)
      out.push_back(getBE32(page->d + ix_->geo_.leafAt(i) + ix_->keyWidth_));
    const std::uint32_t next = cachedNeighbour(*page, forward);
    if (next == 0) break;
    page = ix_->cachedPage(next);
    i = forward ? 0 : pageCount(*page) - 1;
  }
  return out;
}

// If the entry is gone, the cursor moves to its neighbour in the direction of travel. With 10, 20,
// 30 and 20 deleted, locate() lands on 30: right for forward, while backward takes one more step
// to 10. When nothing follows, backward takes the last entry of the tree.
Status IndexFile::Cursor::revalidate(bool forward) {
  if (!stale()) return Status::success();
  Guard g(ix_, false);
  KV_TRY(g.status());
  // A copy, because locate() overwrites entry_ and the old value is compared afterwards.
  const std::string here = entry_;
  Status st = ix_->checkHeader();
  if (st.isOk()) st = locate(here.data(), false);
  if (st.isOk() && !forward && !(state_ == Where::On && entry_ == here)) {
    if (state_ == Where::On) {
      st = stepLocked(false);
    } else {
      std::uint32_t lp = 0;
      PagePtr leaf;
      st = ix_->edgeLeaf(true, &lp, &leaf);
      if (st.isOk() && pageCount(*leaf) > 0) setOn(lp, leaf, pageCount(*leaf) - 1);
    }
  }
  if (!st.isOk()) {
    state_ = Where::Eof;
    leaf_.reset();
  }
  return st;
}

Status IndexFile::Cursor::next() { return step(true); }
Status IndexFile::Cursor::prev() { return step(false); }

// Tries the cheapest way first: within the page, then into a cached leaf, both without taking the
// lock, and only then under the lock with a fresh header. Stepping back from Eof gives the last
// entry and forward from Bof the first. A failed step also ends in Eof, so a prev() after it
// starts from the last entry.
Status IndexFile::Cursor::step(bool forward) {
  if (state_ == Where::Eof) return forward ? Status::success() : last();
  if (state_ == Where::Bof) return forward ? first() : Status::success();
  if (stepsInPage(forward)) {
    setOn(leafPno_, leaf_, forward ? idx_ + 1 : idx_ - 1);
    return Status::success();
  }
  if (stepsAtHand(forward)) {
    // Into the next leaf, which the cache holds as of the last check of the header.
    const std::uint32_t pno = forward ? pageNext(*leaf_) : pagePrev(*leaf_);
    PagePtr leaf;
    Status st = ix_->crossTo(pno, entry_.data(), forward, &leaf);
    if (!st.isOk()) {
      state_ = Where::Eof;
      leaf_.reset();
      return st;
    }
    setOn(pno, leaf, forward ? 0 : pageCount(*leaf) - 1);
    return Status::success();
  }
  Guard g(ix_, false);
  KV_TRY(g.status());
  Status st = ix_->checkHeader();
  if (st.isOk()) st = stepLocked(forward);
  if (!st.isOk()) {
    state_ = Where::Eof;
    leaf_.reset();
  }
  return st;
}

// Call with the lock held and the header checked, since the counter comparison decides whether the
// held page may still be used.
Status IndexFile::Cursor::stepLocked(bool forward) {
  const Geometry& g = ix_->geo_;
  if (!leaf_ || counter_ != ix_->state_.counter) {
    // The file changed since we stood here: find our place again by (key, recno).
    std::string here = entry_;
    if (forward) return locate(here.data(), true);
    std::uint32_t lp = 0;
    PagePtr leaf;
    KV_TRY(ix_->descend(here.data(), nullptr, &lp, &leaf));
    int pos = leafLowerBound(*leaf, g, here.data());
    // The entry before the lower bound is the greatest smaller one, whether or not ours still
    // exists: in 10, 20, 30 standing on 20 the bound is 1, and with 20 deleted it is still 1, so
    // both give 10.
    if (pos > 0) {
      setOn(lp, leaf, pos - 1);
      return Status::success();
    }
    std::uint32_t prev = pagePrev(*leaf);
    if (prev == 0) {
      state_ = Where::Bof;
      leaf_.reset();
      return Status::success();
    }
    KV_TRY(ix_->crossTo(prev, here.data(), false, &leaf));
    setOn(prev, leaf, pageCount(*leaf) - 1);
    return Status::success();
  }
  // From here the held page is current, so its count and links can be followed directly.
  int n = pageCount(*leaf_);
  if (forward) {
    if (idx_ + 1 < n) {
      setOn(leafPno_, leaf_, idx_ + 1);
      return Status::success();
    }
    std::uint32_t next = pageNext(*leaf_);
    if (next == 0) {
      state_ = Where::Eof;
      leaf_.reset();
      return Status::success();
    }
    PagePtr leaf;
    KV_TRY(ix_->crossTo(next, entry_.data(), true, &leaf));
    setOn(next, leaf, 0);
    return Status::success();
  }
  if (idx_ > 0) {
    setOn(leafPno_, leaf_, idx_ - 1);
    return Status::success();
  }
  std::uint32_t prev = pagePrev(*leaf_);
  if (prev == 0) {
    state_ = Where::Bof;
    leaf_.reset();
    return Status::success();
  }
  PagePtr leaf;
  KV_TRY(ix_->crossTo(prev, entry_.data(), false, &leaf));
  setOn(prev, leaf, pageCount(*leaf) - 1);
  return Status::success();
}

}  // namespace kv::table
