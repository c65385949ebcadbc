/*
 * Presents the screen buffer and hands out keys, with depth_ holding back show() until the
 * outermost update ends. A key wait that finds pending_ empty presents even inside an open update.
 */
#include "platform/console.h"

namespace kv::platform {

void Console::endDisplay() {
  if (depth_ > 0) --depth_;
  if (depth_ == 0) terminal_.present(screen_);
}

void Console::show() {
  if (depth_ == 0) terminal_.present(screen_);
}

bool Console::putKey(int key) {
  if (static_cast<int>(pending_.size()) >= capacity_) return false;
  pending_.push_back(key);
  return true;
}

int Console::peekKey() {
  if (!pending_.empty()) return pending_.front();
  if (!terminal_.waitForKey(0)) return 0;
  if (auto k = terminal_.takeKey()) {
    // The terminal has given this key up, so it is kept for the next readKey().
    pending_.push_front(*k);
    return *k;
  }
  return 0;
}

bool Console::waitKey(int timeoutMs) {
  if (!pending_.empty()) return true;
  // A key wait is where the user looks at the screen: bring it up to date first.
  terminal_.present(screen_);
  return terminal_.waitForKey(timeoutMs);
}

std::optional<int> Console::readKey(int timeoutMs) {
  if (!waitKey(timeoutMs)) return std::nullopt;
  std::optional<int> k;
  if (!pending_.empty()) {
    k = pending_.front();
    pending_.pop_front();
  } else {
    k = terminal_.takeKey();
  }
  // A time-out leaves lastKey_ as it was.
  if (k) lastKey_ = *k;
  return k;
}

}  // namespace kv::platform
