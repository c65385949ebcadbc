// The pieces every maintenance form is drawn with: the lines across its window, the titles and
// labels in the message colour and the values in the standard colour, and the whole form of a
// session (drawForm). Lines and labels make the standard colour current again, the colour the
// field editor starts from.
#pragma once

#include <string_view>

#include "maint/form.h"
#include "screen/edit_copies.h"
#include "values/date_format.h"
#include "values/value.h"

namespace kv::maint {

// A form line across the window on row, from column left (where leftEnd joins the frame) to
// right (rightEnd), in the frame colour.
void separator(int row, int left, int right, char leftEnd, char rightEnd);

// Text in the message colour (titles and labels).
void label(int row, int col, std::string_view text);

// Text as it stands, in the standard colour.
void showText(int row, int col, std::string_view text);

// A value in the standard colour, through its picture.
void showValue(int row, int col, const values::Value& value, std::string_view picture = {});

// A form field's value at its position: what the field shows instead of a value when it has
// such a text, a text as it stands (under a scrolling picture its first n characters, as the
// field editor leaves it), any other value through the field's picture.
void showFormValue(const FormField& field, const values::Value& value);

// The lines, labels and values of form (from the edit copies) where the form stands, without its
// window: a form drawn again over itself.
void drawFormText(const Form& form, const screen::EditCopies& edit);

// Draws form with the values of the edit copies: with redraw false in a new window, with redraw
// true again in window, the one opened before, without the exploding animation. Returns the
// window handle.
int drawForm(const Form& form, const screen::EditCopies& edit, bool redraw, int window = 0);

// The same for a session, whose window it keeps.
int drawForm(FormSession& session, bool redraw);

}  // namespace kv::maint
