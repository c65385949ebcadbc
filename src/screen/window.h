// Windows: framed boxes that save the screen area they cover when they open and put it back
// when they close, so screens can be layered without redrawing what lies underneath. Handles
// index the window stack from 1; a closed record is reused by the next open.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kv::screen {

// The eight border characters of style 0-8 (any other style: single line), in the order
// top-left, top, top-right, right, bottom-right, bottom, bottom-left, left.
std::string ZWINBORDER(int style);
// Draws a box with the eight border characters in attr, filling the interior with blanks when
// fill is true. Cells off the screen are left out.
void drawBox(int top, int left, int bottom, int right, std::string_view border, std::uint8_t attr, bool fill = true);

// Opens a window: saves the covered area (with the shadow's cells when shadows are on), draws it
// and returns its handle.
int ZNEWWINDOW(int style, int top, int left, int bottom, int right, bool dimmable = true);
// Draws a window (animation, frame, blank interior, shadow) without saving anything.
void ZWINDOW(int style, int top, int left, int bottom, int right);
// Closes the window and restores what it covered; 0, negative, unknown or free handles do nothing.
void ZREVWINDOW(int handle);
// Closes the open window with the highest handle, if any.
void ZRELWINDOW();
// Redraws the window (or the nearest open one below it) without animation.
void ZREFWINDOW(int handle);
// Dims the window: flat in the inactive attribute on colour, single-line frame on monochrome.
void ZFWINDOW(int handle);
// Dims the first open dimmable window at or below handle (default: the highest record).
void ZFIXCOLOR(int handle = 0);
// The window's {top, left, bottom, right} (a freed record keeps its last rectangle);
// {0, 0, 0, 0} for 0, negative and handles beyond the stack.
std::array<int, 4> ZWINCOORD(int handle);
// Lets the user move and resize the window; returns the handle of the new window (an unknown or
// free handle comes back unchanged and nothing happens).
int ZWINRESIZE(int handle);
// The cursor mover of the resize: free-move (until Enter/Esc) or single-step; false after Esc.
bool ZNEWPOS(bool freeMove);
// Gives the cells of the rectangle the attribute (colour display only).
void ZCOLATTRIB(int attr, int top, int left, int bottom, int right);
// Sets the attribute byte of every cell of image up to length bytes.
void ZPREWINC(std::string& image, int attr, std::size_t length);
// Converts the frame characters of image (double and mixed lines to single).
void ZPREWINM(std::string& image, std::size_t length);

}  // namespace kv::screen
