#include "output/printer_form.h"

#include <string>

#include "maint/form_draw.h"
#include "print/output_file.h"
#include "screen/draw.h"
#include "screen/field_number.h"
#include "screen/message_box.h"

namespace kv::output {

using maint::Form;
using maint::FormField;
using values::Value;

namespace {

const maint::lookup::CodeTable kSetPrinter = {"SETPRN", "ESETPRN",          "prnlist",    "prnlist0",
                                              "PCNO",   "Set Printer File", "SETPRN.HLP", {"prnlist1"}};
// The report generator lists the configurations in its own sort (prnlist1) and has no browse
// here. Both editors keep both index files up to date: a record missing from either would vanish
// from the other editor's lists.
const maint::lookup::CodeTable kGenerator = {"", "FUNPRNLIST", "prnlist", "prnlist1", "PCNO", "", "", {"prnlist0"}};

// The message line shows 76 characters of a prompt.
constexpr const char* kBrowsePrompt = "Show screen reports (printer 9) in the viewer, to scroll through? (Y/N)";

// Where a field of a configuration form stands: its label (the levels block has labels of its
// own instead), its value and its field-pick marker.
struct Column {
  int label, value, mark;
};

// Adds a field on row in the column, with its label when one is given: one line of a form's
// table. The fields are numbered in the order they are added.
FormField& addField(Form& form, Column at, int row, std::string label, std::string name, std::string picture,
                    std::string prompt, std::string help) {
  if (!label.empty()) form.labels.push_back({row, at.label, std::move(label)});
  FormField& f = form.fields.emplace_back(
      maint::dataField(std::move(name), row, at.value, std::move(picture), std::move(prompt), std::move(help)));
  f.markCol = at.mark;
  return f;
}

// An output file must be a name inside the data folder (every station's runs use the entry) and
// writable where it is named; blank means the printer.
bool outputFileAccepted(const Value& v) {
  const std::string name = screen::trim(v.isText() ? v.text() : std::string());
  if (name.empty()) return true;
  if (const std::string outside = print::configOutputFileProblem(name); !outside.empty()) {
    screen::ZDIALOGBOX("Cannot use the output file: " + outside);
    return false;
  }
  const std::string problem = print::outputFileProblem(name);
  if (problem.empty()) return true;
  screen::ZDIALOGBOX("Cannot write the output file " + name + ": " + problem);
  return false;
}

// The generator's editor refuses an identifier another configuration has, when the identifier
// is left forwards in an add and whenever it is left in a change: an add goes back to it, a
// change gets the identifier as read back.
void refuseTakenId(maint::FormSession& s, int n) {
  if (s.adding() && screen::fieldNumber() <= n) return;
  if (!maint::codeTaken(s, "PCNO")) return;
  screen::ZDIALOGBOX(screen::trimRight(s.edit.find("PCNO")->text()) + " Already on File. Please Re-Enter");
  if (s.adding()) {
    screen::setFieldNumber(n);
    return;
  }
  const Value* asRead = s.asRead.find("PCNO");
  const Value id = asRead ? *asRead : Value();
  s.edit.set("PCNO", id);
  maint::showFormValue(*maint::numberedFields(s.form)[static_cast<std::size_t>(n - 1)], id);
}

// Both editors visit their fields in the order they stand on the screen: the browse flag on
// row 9 right after the printer number it serves, the output file on the empty row 11 after the
// reset string, then the three levels.
Form buildSetPrinterForm() {
  Form form{.style = 1,
            .top = 4,
            .left = 3,
            .bottom = 17,
            .right = 76,
            .lineRows = {6},
            .lineLeft = '\xC3',
            .lineRight = '\xB4',
            .labels = {{5, 22, "Printer setup/Configuration Utility"},
                       {12, 29, "Setup string                        Width  Len"},
                       {13, 12, "--------------------------------------------------   -----  ---"},
                       {14, 4, "Level 1"},
                       {15, 4, "Level 2"},
                       {16, 4, "level 3"}}};
  const Column top{9, 31, 6}, setup{0, 12, 1}, width{0, 66, 63}, length{0, 72, 69};
  addField(form, top, 7, "Configuration ID.....", "PCNO", "@!", "Enter unique printer ID", "PCNO.HLP");
  addField(form, top, 8, "Printer Description..", "PRNNAME", "", "Enter Printer name (description)", "PRNNAME.HLP");
  addField(form, top, 9, "Network Printer No...", "PRINTERN", "9", "Enter the network printer number", "PRNTERN.HLP");
  addField(form, {40, 62, 37}, 9, "Browse on Screen.....", "BROWSE", "Y", kBrowsePrompt, "BROWSE.HLP");
  addField(form, top, 10, "Reset String.........", "PRNRESET", "@S45", "Enter the Printer reset sequence",
           "PRNRESET.HLP");
  addField(form, top, 11, "Output File..........", "OUTFILE", "@S45",
           "Enter a file to print reports to (.pdf gives a PDF, .csv a spreadsheet)", "OUTFILE.HLP")
      .validation = outputFileAccepted;
  addField(form, setup, 14, "", "PRNLEV1", "", "Enter the printer codes for 80 column mode", "PRNLEV1.HLP");
  addField(form, width, 14, "", "PRNW1", "999", "Enter the Printer Width", "PRNW1.HLP");
  addField(form, length, 14, "", "PRNLEN1", "999", "Enter the number of lines per page", "PRNLEN1.HLP");
  addField(form, setup, 15, "", "PRNLEV2", "", "Enter the printer codes for level 2", "PRNLEV2.HLP");
  addField(form, width, 15, "", "PRNW2", "999", "Enter the Printer Width", "PRNW2.HLP");
  addField(form, length, 15, "", "PRNLEN2", "999", "Enter the number of lines per page", "PRNLEN2.HLP");
  addField(form, setup, 16, "", "PRNLEV3", "", "Enter the printer codes for level 3", "PRNLEV3.HLP");
  addField(form, width, 16, "", "PRNW3", "999", "Enter the Printer Width", "PRNW3.HLP");
  addField(form, length, 16, "", "PRNLEN3", "999", "Enter the number of lines per page", "PRNLEN3.HLP");
  return form;
}

Form buildGeneratorForm() {
  Form form{.style = 4,
            .top = 6,
            .left = 1,
            .bottom = 17,
            .right = 77,
            .labels = {{12, 29, "Setup String                        Width    Len"},
                       {13, 13, "__________________________________________________  _____    ___"},
                       {14, 2, "Level 1"},
                       {15, 2, "Level 2"},
                       {16, 2, "Level 3"}}};
  const Column top{6, 27, 3}, setup{0, 13, 10}, width{0, 67, 64}, length{0, 74, 71};
  addField(form, top, 7, "Configuration ID...:", "PCNO", "@!", "Enter Printer Configuration ID or Esc to cancel", "")
      .check = refuseTakenId;
  addField(form, top, 8, "Printer Description:", "PRNNAME", "", "Enter Printer Name", "");
  addField(form, top, 9, "Network Printer No.:", "PRINTERN", "9",
           "Enter Network Printer Number (0 if printer is directly connected to your computer)", "");
  addField(form, {40, 61, 37}, 9, "Browse on Screen...:", "BROWSE", "Y", kBrowsePrompt, "");
  addField(form, top, 10, "Reset String.......:", "PRNRESET", "",
           "Enter string to send to printer when reports are finished", "");
  addField(form, top, 11, "Output File........:", "OUTFILE", "",
           "Enter a file to print reports to (.pdf gives a PDF, .csv a spreadsheet)", "")
      .validation = outputFileAccepted;
  addField(form, setup, 14, "", "PRNLEV1", "", "Enter Level 1 Printer Setup String", "");
  addField(form, width, 14, "", "PRNW1", "999", "Enter maximum number of characters to print on a line", "");
  addField(form, length, 14, "", "PRNLEN1", "999", "Enter maximum number of lines per page", "");
  addField(form, setup, 15, "", "PRNLEV2", "", "Enter Level 2 Setup String", "");
  addField(form, width, 15, "", "PRNW2", "999", "Enter maximum number of characters to print per line", "");
  addField(form, length, 15, "", "PRNLEN2", "999", "Enter maximum number of lines per page", "");
  addField(form, setup, 16, "", "PRNLEV3", "", "Enter Level 3 Setup String", "");
  addField(form, width, 16, "", "PRNW3", "999", "Enter maximun number of characters to print on a line", "");
  addField(form, length, 16, "", "PRNLEN3", "999", "Enter maximum number of lines per page", "");
  return form;
}

}  // namespace

const Form& setPrinterForm() {
  static const Form form = buildSetPrinterForm();
  return form;
}

const Form& generatorForm() {
  static const Form form = buildGeneratorForm();
  return form;
}

const maint::lookup::CodeTable& setPrinterTable() { return kSetPrinter; }
const maint::lookup::CodeTable& generatorTable() { return kGenerator; }

}  // namespace kv::output
