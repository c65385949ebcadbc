#include "maint/system_form.h"

#include "maint/edit_support.h"
#include "maint/form_draw.h"
#include "screen/edit_copies.h"
#include "screen/runtime.h"
#include "screen/settings.h"
#include "screen/window.h"
#include "values/picture.h"

namespace kv::maint {

namespace {

constexpr int kTop = 1, kLeft = 4, kBottom = 19, kRight = 74;
constexpr int kLineRows[] = {3, 7, 15};

struct Label {
  int row, col;
  const char* text;
};

constexpr Label kLabels[] = {
    {2, 30, "System Information"},
    {4, 6, "System Id......"},
    {5, 6, "Serial Number.."},
    {6, 6, "Desc..........."},
    {8, 6, "Name..........."},
    {9, 6, "Address........"},
    {11, 6, "City..........."},
    {12, 6, "State..........        Zip..."},
    {13, 6, "Primary Phone..                    Ext...."},
    {14, 6, "Alt Phone......                    Ext...."},
    {16, 6, "Software......."},
    {18, 6, "Hardware......."},
};

}  // namespace

const std::vector<SystemPosition>& systemPositions() {
  static const std::vector<SystemPosition> positions = {
      {"sys_no", 4, 24, 4, 21, "@!", "Enter the System Identification", "SYSNO.HLP"},
      {"sys_ser", 5, 24, 5, 21, "", "Enter the primary serial number for the complete system", "SYSSER.HLP"},
      {"desc", 6, 24, 6, 21, "", "Enter a Brief description of the system", "DESC.HLP"},
      {"name", 8, 24, 8, 21, "", "Enter the Name of the preson responsible for this system", "NAME.HLP"},
      {"address1", 9, 24, 9, 21, "", "Enter the first line for the address", "ADDR1.HLP"},
      {"address2", 10, 24, 10, 21, "", "Enter the second line for the address", "ADDR2.HLP"},
      {"city", 11, 24, 11, 21, "", "Enter the City", "CITY.HLP"},
      {"state", 12, 24, 12, 21, "@!", "Enter the State abbreviation code", "STATE.HLP"},
      {"zip", 12, 37, 12, 26, "", "Enter the ZIP Code", "ZIP.HLP"},
      {"priphone", 13, 24, 13, 21, "(999) 999-9999", "Enter the Primary Phone Number", "PRIPHONE.HLP"},
      {"priext", 13, 50, 13, 38, "9999", "Enter the Phone Extension number", "PRIEXT.HLP"},
      {"secphone", 14, 24, 14, 21, "(999) 999-9999", "Enter the Secondary or alternate phone Number",
       "SECPHONE.HLP"},
      {"secext", 14, 50, 14, 38, "9999", "Enter the Extersion for the secondary Phone", "SECEXT.HLP"},
      {"", 16, 24, 16, 21, "", "", ""},
      {"", 18, 24, 18, 21, "", "", ""},
  };
  return positions;
}

const std::vector<std::string>& systemFieldOrder() {
  static const std::vector<std::string> order = [] {
    std::vector<std::string> o;
    for (const SystemPosition& p : systemPositions())
      if (!p.field.empty()) o.push_back(p.field);
    return o;
  }();
  return order;
}

int SSYSTEM(bool redraw, int window, const screen::EditCopies& edit) {
  screen::Settings& settings = screen::rt().settings;
  // A redraw shows the form again in place, without the opening animation.
  const values::Value exploding = redraw ? settings.set(screen::slot::Exploding, false) : values::Value();
  if (redraw) {
    screen::ZREFWINDOW(window);
  } else {
    window = screen::ZNEWWINDOW(2, kTop, kLeft, kBottom, kRight);
  }
  // The lines meet the double frame in junctions.
  for (int row : kLineRows) separator(row, kLeft, kRight, '\xC7', '\xB6');
  for (const Label& l : kLabels) label(l.row, l.col, l.text);

  const values::DateSettings dates = formDates();
  for (const SystemPosition& p : systemPositions()) {
    if (p.field.empty()) {
      showText(p.row, p.col, "File");
      continue;
    }
    const values::Value* v = edit.find(p.field);
    if (!v) continue;
    // Texts show as they are; only the phone numbers and extensions go through their pictures.
    const bool numeric = v->isNumber();
    showText(p.row, p.col, numeric ? values::formatValue(*v, p.picture, dates) : v->text());
  }
  if (redraw) settings.set(screen::slot::Exploding, exploding);
  return window;
}

void VSYSTEM(bool add, const table::WorkArea& area, screen::EditCopies& edit, screen::EditCopies& asRead) {
  if (add) {
    loadCopies(area, true, edit);
  } else {
    loadCopies(area, false, edit, &asRead);
  }
}

}  // namespace kv::maint
