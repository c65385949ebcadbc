#include "output/printer_form.h"

#include "maint/edit_support.h"
#include "maint/form_draw.h"
#include "maint/lookup_screen.h"
#include "output/output_file.h"
#include "screen/dialog.h"
#include "screen/draw.h"
#include "screen/field_editor.h"
#include "screen/window.h"
#include "store/file_access.h"
#include "table/field.h"

namespace kv::output {

using values::Value;

struct ConfigSession {
  screen::EditCopies edit, asRead;
};

namespace {

// The output file takes the empty row 11 of both editors, after the thirteen fields of a
// configuration, so that their numbers stay as they were; the browse flag comes last, on row 9
// beside the printer number it serves.
const ConfigForm kSetPrinter = {
    "ESETPRN", 1, 4, 3, 17, 76, true,
    {{5, 22, "Printer setup/Configuration Utility"},
     {7, 9, "Configuration ID....."},
     {8, 9, "Printer Description.."},
     {9, 9, "Network Printer No..."},
     {10, 9, "Reset String........."},
     {11, 9, "Output File.........."},
     {9, 40, "Browse on Screen....."},
     {12, 29, "Setup string                        Width  Len"},
     {13, 12, "--------------------------------------------------   -----  ---"},
     {14, 4, "Level 1"},
     {15, 4, "Level 2"},
     {16, 4, "level 3"}},
    {{"PCNO", 7, 31, "Enter unique printer ID", "@!", "PCNO.HLP"},
     {"PRNNAME", 8, 31, "Enter Printer name (description)", "", "PRNNAME.HLP"},
     {"PRINTERN", 9, 31, "Enter the network printer number", "9", "PRNTERN.HLP"},
     {"PRNRESET", 10, 31, "Enter the Printer reset sequence", "@S45", "PRNRESET.HLP"},
     {"PRNLEV1", 14, 12, "Enter the printer codes for 80 column mode", "", "PRNLEV1.HLP"},
     {"PRNW1", 14, 66, "Enter the Printer Width", "999", "PRNW1.HLP"},
     {"PRNLEN1", 14, 72, "Enter the number of lines per page", "999", "PRNLEN1.HLP"},
     {"PRNLEV2", 15, 12, "Enter the printer codes for level 2", "", "PRNLEV2.HLP"},
     {"PRNW2", 15, 66, "Enter the Printer Width", "999", "PRNW2.HLP"},
     {"PRNLEN2", 15, 72, "Enter the number of lines per page", "999", "PRNLEN2.HLP"},
     {"PRNLEV3", 16, 12, "Enter the printer codes for level 3", "", "PRNLEV3.HLP"},
     {"PRNW3", 16, 66, "Enter the Printer Width", "999", "PRNW3.HLP"},
     {"PRNLEN3", 16, 72, "Enter the number of lines per page", "999", "PRNLEN3.HLP"},
     {"OUTFILE", 11, 31, "Enter a file to write reports to instead of printing them (.pdf for a PDF)", "@S45",
      "OUTFILE.HLP"},
     {"BROWSE", 9, 62, "Show screen reports (printer 9) in the viewer, scrolling back and forth? (Y/N)", "Y",
      "BROWSE.HLP"}},
    {7, 8, 9, 10, 14, 14, 14, 15, 15, 15, 16, 16, 16, 11, 9},
    {6, 6, 6, 6, 1, 63, 69, 1, 63, 69, 1, 63, 69, 6, 37},
    45, false, false, true, "prnlist0"};

const ConfigForm kGenerator = {
    "FUNPRNLIST", 4, 6, 1, 17, 77, false,
    {{7, 6, "Configuration ID...:"},
     {8, 6, "Printer Description:"},
     {9, 6, "Network Printer No.:"},
     {10, 6, "Reset String.......:"},
     {11, 6, "Output File........:"},
     {9, 40, "Browse on Screen...:"},
     {12, 29, "Setup String                        Width    Len"},
     {13, 13, "__________________________________________________  _____    ___"},
     {14, 2, "Level 1"},
     {15, 2, "Level 2"},
     {16, 2, "Level 3"}},
    {{"PCNO", 7, 27, "Enter Printer Configuration ID or Esc to cancel", "@!", ""},
     {"PRNNAME", 8, 27, "Enter Printer Name", "", ""},
     {"PRINTERN", 9, 27, "Enter Network Printer Number (0 if printer is directly connected to your computer)", "9",
      ""},
     {"PRNRESET", 10, 27, "Enter string to send to printer when reports are finished", "", ""},
     {"PRNLEV1", 14, 13, "Enter Level 1 Printer Setup String", "", ""},
     {"PRNW1", 14, 67, "Enter maximum number of characters to print on a line", "999", ""},
     {"PRNLEN1", 14, 74, "Enter maximum number of lines per page", "999", ""},
     {"PRNLEV2", 15, 13, "Enter Level 2 Setup String", "", ""},
     {"PRNW2", 15, 67, "Enter maximum number of characters to print per line", "999", ""},
     {"PRNLEN2", 15, 74, "Enter maximum number of lines per page", "999", ""},
     {"PRNLEV3", 16, 13, "Enter Level 3 Setup String", "", ""},
     {"PRNW3", 16, 67, "Enter maximun number of characters to print on a line", "999", ""},
     {"PRNLEN3", 16, 74, "Enter maximum number of lines per page", "999", ""},
     {"OUTFILE", 11, 27, "Enter a file to write reports to instead of printing them (.pdf, .csv for a spreadsheet)", "", ""},
     {"BROWSE", 9, 61, "Show screen reports (printer 9) in the viewer, scrolling back and forth? (Y/N)", "Y", ""}},
    {7, 8, 9, 10, 14, 14, 14, 15, 15, 15, 16, 16, 16, 11, 9},
    {3, 3, 3, 3, 10, 64, 71, 10, 64, 71, 10, 64, 71, 3, 37},
    50, true, true, false, "prnlist1"};

const Value& copyOf(const screen::EditCopies& c, std::string_view name) {
  static const Value none;
  const Value* v = c.find(name);
  return v ? *v : none;
}

void showField(const ConfigForm& form, const ConfigField& f, const Value& v) {
  std::string picture = f.picture;
  if (std::string_view(f.name) == "PRNRESET" || std::string_view(f.name) == "OUTFILE") {
    const std::string text = v.isText() ? v.text() : std::string();
    const std::size_t shown = std::string_view(f.name) == "PRNRESET" ? static_cast<std::size_t>(form.resetShown)
                                                                     : (form.style == 1 ? 45u : 50u);
    maint::showText(f.row, f.col, text.substr(0, shown));
    return;
  }
  if (picture.rfind("@!", 0) == 0) picture.clear();
  maint::showValue(f.row, f.col, v, picture);
}

// An output file must be writable where it is named; blank means the printer.
bool outputFileAccepted(const Value& v) {
  const std::string name = screen::trim(v.isText() ? v.text() : std::string());
  if (name.empty()) return true;
  const std::string problem = outputFileProblem(name);
  if (problem.empty()) return true;
  screen::ZDIALOGBOX("Cannot write the output file " + name + ": " + problem);
  return false;
}

// Whether another configuration than rec has the identifier (compared in capitals).
bool takenByAnother(table::WorkArea& area, const Value& id, bool insert, std::uint32_t rec) {
  const std::string key = table::upperAscii(id.isText() ? id.text() : std::string());
  const bool found = area.seek(key) && area.found();
  const bool taken = found && (insert || area.recno() != rec);
  (void)area.goTo(rec);
  return taken;
}

std::vector<std::string> writeOrder(const ConfigForm& form, const table::WorkArea& area) {
  std::vector<std::string> order;
  if (form.writesAllFields) {
    for (const table::FieldDef& f : area.fields()) order.push_back(table::upperAscii(f.name));
  } else {
    for (const ConfigField& f : form.fields) order.emplace_back(f.name);
  }
  return order;
}

}  // namespace

const ConfigForm& setPrinterForm() { return kSetPrinter; }
const ConfigForm& generatorForm() { return kGenerator; }

void drawConfigValues(const ConfigForm& form, const screen::EditCopies& edit) {
  for (const ConfigLabel& l : form.labels) maint::label(l.row, l.col, l.text);
  for (const ConfigField& f : form.fields) showField(form, f, copyOf(edit, f.name));
}

std::optional<bool> editConfiguration(const ConfigForm& form, bool insert, const std::optional<std::string>& code) {
  store::OwnerScope owner(form.owner);
  // Both index files take every added record: the two editors read the configurations through
  // different ones, and a record missing from either would vanish from that editor's lists.
  const std::string other = std::string(form.indexForCheck) == "prnlist0" ? "prnlist1" : "prnlist0";
  store::ZOF("prnlist", {form.indexForCheck, other});
  table::WorkArea* area = store::area("prnlist");
  if (!area) return std::nullopt;
  if (!insert && !maint::lockForEdit(*area)) return std::nullopt;

  std::uint32_t rec = area->recno();
  maint::FieldNumberScope fieldNo(1);
  maint::KeyBarScope keyBar(insert);  // adding walks the fields; changing picks them
  ConfigSession s;
  maint::loadCopies(*area, insert, s.edit, insert ? nullptr : &s.asRead);
  if (insert) {
    const Value blankId(std::string(3, ' '));
    s.edit.set("PCNO", maint::lookup::startingCode(*area, "PCNO", code, blankId));
  }
  const int window = screen::ZNEWWINDOW(form.style, form.top, form.left, form.bottom, form.right);
  if (form.withSeparator) maint::separator(form.top + 2, form.left, form.right, '\xC3', '\xB4');
  drawConfigValues(form, s.edit);

  const int count = static_cast<int>(form.fields.size());
  char action = 0;
  while (!action) {
    if (!insert) screen::setFieldNumber(screen::ZEDITNO(form.markRows, form.markCols));
    const int n = screen::fieldNumber();
    if (n >= 1 && n <= count) {
      const ConfigField& f = form.fields[static_cast<std::size_t>(n - 1)];
      screen::GetArgs args;
      args.row = f.row;
      args.col = f.col;
      args.value = copyOf(s.edit, f.name);
      args.message = f.prompt;
      args.picture = f.picture;
      args.helpId = f.help;
      if (std::string_view(f.name) == "OUTFILE") args.validation = outputFileAccepted;
      s.edit.set(f.name, screen::ZGET(args));
      showField(form, f, copyOf(s.edit, f.name));
      if (n != 1) continue;
      if (insert && maint::escaped()) {
        action = 'C';
      } else if (form.duplicateCheck && (!insert || screen::fieldNumber() > 1) &&
                 takenByAnother(*area, copyOf(s.edit, "PCNO"), insert, rec)) {
        const Value& id = copyOf(s.edit, "PCNO");
        screen::ZDIALOGBOX(screen::trimRight(id.isText() ? id.text() : "") + " Already on File. Please Re-Enter");
        if (insert) {
          screen::setFieldNumber(1);
        } else {
          s.edit.set("PCNO", copyOf(s.asRead, "PCNO"));
          showField(form, f, copyOf(s.edit, "PCNO"));
        }
      }
      continue;
    }
    if (!insert) (void)area->goTo(rec);
    const char answer = maint::endOfFields(area, insert, s.edit);
    if (answer == 'A' || answer == 'C') {
      action = answer;
    } else if (insert || form.retryToFirstField) {
      screen::setFieldNumber(1);
    }
  }

  const bool written = action == 'A';
  maint::lookup::finishEdit(*area, insert, action, rec, writeOrder(form, *area), s.edit);
  screen::ZREVWINDOW(window);
  return written;
}

}  // namespace kv::output
