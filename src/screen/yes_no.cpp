// The Yes/No question that every confirmation of the program asks.
#include "screen/yes_no.h"
#include "screen/pick_list.h"

namespace kv::screen {

bool askYesNo(std::string_view title, bool yesFirst) {
  PopArgs ask;
  ask.items = {"Yes", "No"};
  ask.top = 15;
  ask.left = 5;
  ask.title = std::string(title);
  ask.current = values::Value(yesFirst);
  ask.escapable = false;
  ask.width = 1;
  ask.keepForm = true;
  return ZPOP(std::move(ask)).logical();
}

}  // namespace kv::screen
