/*
 * Paints a maintenance form on the console: lines first, then labels, then the field values out of
 * the edit copies. A full draw opens the window or brings the earlier one back and then runs the
 * text pass, which can also be run by itself over a form already standing. Colours are read from
 * the settings at each call, so a changed colour shows at the next draw. The session's draw stores
 * the handle it gets back, and a later redraw relies on it.
 */
#include "maint/form_draw.h"

#include <string>

#include "screen/colour_string.h"
#include "screen/draw.h"
#include "screen/edit_copies.h"
#include "screen/runtime.h"
#include "screen/settings.h"
#include "screen/window.h"
#include "values/date_format.h"
#include "values/picture.h"

namespace kv::maint {

namespace {

const std::string& settingText(int slotNo) { return screen::rt().settings.text(slotNo); }

}  // namespace

// Both end columns count: left 10 and right 69 give 60 characters. right must not be less than
// left, since the ends are written into the first and last character.
void separator(int row, int left, int right, char leftEnd, char rightEnd) {
  std::string line(static_cast<std::size_t>(right - left + 1), '\xC4');
  line.front() = leftEnd;
  line.back() = rightEnd;
  screen::sayIn(row, left, line, settingText(screen::slot::FrameColour));
  screen::setColour(settingText(screen::slot::StandardColour));
}

void label(int row, int col, std::string_view text) {
  screen::sayIn(row, col, text, settingText(screen::slot::MessageColour));
  screen::setColour(settingText(screen::slot::StandardColour));
}

void showText(int row, int col, std::string_view text) {
  screen::sayIn(row, col, text, settingText(screen::slot::StandardColour));
}

void showValue(int row, int col, const values::Value& value, std::string_view picture) {
  showText(row, col, values::formatValue(value, picture, screen::dateSettings()));
}

void showFormValue(const FormField& field, const values::Value& value) {
  if (!field.shows.empty()) {
    showText(field.row, field.col, field.shows);
  } else if (value.isText()) {
    // Under "@S20" a text of 35 characters shows its first 20; a shorter one is shown whole, as
    // substr stops at its end. Without a scroll width the text is not cut.
    const int shown = values::parsePicture(field.picture).scrollWidth;
    const std::string& text = value.text();
    showText(field.row, field.col, shown > 0 ? text.substr(0, static_cast<std::size_t>(shown)) : text);
  } else if (!value.isNil()) {
    showValue(field.row, field.col, value, field.picture);
  }
}

void drawFormText(const Form& form, const screen::EditCopies& edit) {
  for (int row : form.lineRows) separator(row, form.left, form.right, form.lineLeft, form.lineRight);
  for (const FormLabel& l : form.labels) label(l.row, l.col, l.text);
  for (const FormField& f : form.fields) {
    const values::Value* v = edit.find(f.name);
    // A field with no edit copy, such as one that leads to another screen, still goes through here
    // so that its fixed text is drawn.
    showFormValue(f, v ? *v : values::Value());
  }
}

int drawForm(const Form& form, const screen::EditCopies& edit, bool redraw, int window) {
  screen::Settings& settings = screen::rt().settings;
  const values::Value exploding = settings.get(screen::slot::Exploding);
  // Switched off for a redraw only; the value saved above is put back at the end, so the next new
  // window opens as the user has set it.
  if (redraw) settings.set(screen::slot::Exploding, false);
  {
    platform::DisplayBatch batch(screen::console());
    // A redraw without an earlier window (handle 0) opens a new one, still without the animation.
    if (redraw && window > 0) screen::ZREFWINDOW(window);
    else window = screen::ZNEWWINDOW(form.style, form.top, form.left, form.bottom, form.right);
    drawFormText(form, edit);
  }
  settings.set(screen::slot::Exploding, exploding);
  return window;
}

int drawForm(FormSession& s, bool redraw) {
  s.window = drawForm(s.form, s.edit, redraw, s.window);
  return s.window;
}

}  // namespace kv::maint
