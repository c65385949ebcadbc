// The settings store: 40 numbered slots of global values that the screen library and the
// application share (display switches, derived colours, flags one routine leaves for another,
// the application's identity and the navigation key codes). A slot keeps its kind for the whole
// run and can never become nil: writing nil only reads.
#pragma once

#include <array>

#include "values/value.h"

namespace kv::screen {

class Settings {
 public:
  static constexpr int kSlots = 40;
  Settings();  // the values the store has when the program loads

  // The slot's value. Slot numbers outside 1..40 are a programming error.
  const values::Value& get(int slot) const;
  // Stores value (unless nil) and returns what the slot held before.
  values::Value set(int slot, const values::Value& value);

  // Typed shortcuts for the common kinds.
  bool flag(int slot) const { return get(slot).logical(); }
  int number(int slot) const { return static_cast<int>(get(slot).number()); }
  const std::string& text(int slot) const { return get(slot).text(); }

 private:
  std::array<values::Value, kSlots> slots_;
};

// The slot numbers by name, so code reads as what it means.
namespace slot {
constexpr int Shadows = 1, Exploding = 2, FrameColour = 3, StandardColour = 4, ColourDisplay = 5, InactiveAttr = 6,
              DialogCode = 7, MessageColour = 8, FlashColour = 9, NormalAttr = 10, HighlightAttr = 11, FrameAttr = 12,
              HighlightFrameAttr = 13, HeadingAttr = 14, MenuBorder = 15, PopupBorder = 16, Printing = 17,
              FurthestField = 18, DimBrowse = 19, HotKeyRan = 20, ExactMatch = 21, HelpContext = 22, Network = 23,
              FastForward = 24, AppId = 25, Owner = 26, InsKey = 27, CancelKey = 28, DelKey = 29, SelectKey = 30,
              FirstKey = 31, LastKey = 32, PageUpKey = 33, PageDownKey = 34, PrevKey = 35, NextKey = 36, HelpKey = 37,
              AltIndexKey = 38, ReverseColour = 39, StatusColour = 40;
}

// ZWINSTATIC(slot) reads; ZWINSTATIC(slot, value) writes (unless nil) and returns the old value.
values::Value ZWINSTATIC(int slot);
values::Value ZWINSTATIC(int slot, const values::Value& value);

}  // namespace kv::screen
