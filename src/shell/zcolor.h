// "Set Screen Colors" (ZCOLOR): the user picks the colours of the four colour roles from a
// palette with a live preview of the whole screen, and the exploding-windows switch. Leaving,
// the colour code is applied, written into KOVA.CNF (characters 31-37), and the menus, the
// screen and every window beneath are recoloured. On a monochrome display only the
// exploding-windows switch can be changed.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace kv::shell {

// The utility's choices: {foreground, background} index pairs (colour number + 1).
struct ColourChoice {
  std::array<int, 2> graphics{1, 1}, data{1, 1}, enhanced{1, 1}, text{1, 1};
  bool exploding = false;
  // The colour code of the choice: six colour digits and "Y" or "N" (or flag when given).
  std::string code(char flag = 0) const;
  static ColourChoice of(std::string_view colourCode);
};

// ZCOLOR with a colour code: offers it, returns the chosen code and changes nothing else.
std::string ZCOLOR(std::string_view offered);
// The utility from the menu: returns the chosen code.
std::string colourUtility();

// ZDCC: draws the palette and the current choices. Always true.
bool ZDCC(const ColourChoice& choice);
// ZGETPOS: the palette cursor for item 1-4 of the utility (graphics, data fields, enhanced,
// screen text); noted is the colour code the preview base was drawn in.
void ZGETPOS(int item, ColourChoice& choice, const std::string& noted, const std::string& base);

// Rewrites KOVA.CNF with characters from position (1-based) replaced: written beside and renamed
// into place, and made whole first when it is shorter. False when it could not be written.
bool replaceInConfiguration(int position, std::string_view text);

}  // namespace kv::shell
