// The pieces every maintenance form is drawn with: the lines across its window, the titles and
// labels in the message colour and the values in the standard colour. Lines and labels make the
// standard colour current again, the colour the field editor starts from.
#pragma once

#include <string_view>

#include "values/picture.h"
#include "values/value.h"

namespace kv::maint {

// The date settings a form shows dates with: the runtime's date format and this year's century.
values::DateSettings formDates();

// A form line across the window on row, from column left (where leftEnd joins the frame) to
// right (rightEnd), in the frame colour.
void separator(int row, int left, int right, char leftEnd, char rightEnd);

// Text in the message colour (titles and labels).
void label(int row, int col, std::string_view text);

// Text as it stands, in the standard colour.
void showText(int row, int col, std::string_view text);

// A value in the standard colour, through its picture.
void showValue(int row, int col, const values::Value& value, std::string_view picture = {});

}  // namespace kv::maint
