/*
 * Plays a user at the keyboard: sends keys to a VtermSession and waits for the prompts that show
 * where the program has got to. The larger steps are built from the small ones: a system form
 * leads into its software and hardware forms, which take their codes through pickCode and finish
 * in the comments memo. The steps share no state except the screen, so each must start where the
 * previous one ended. A failed ASSERT leaves only the function it stands in, so callers need
 * ASSERT_NO_FATAL_FAILURE to stop as well. The table helpers bypass the screen and open the files
 * as another station.
 */
#include "e2e/kovasto_steps.h"

#include <gtest/gtest.h>

#include "platform/keys.h"

namespace kv::test {

// owner may have at most 30 characters, as the unsigned subtraction would wrap round for a longer
// one. "Acme Widgets" has 12, so 18 blanks follow it.
std::string configFile(const std::string& owner) { return owner + std::string(30 - owner.size(), ' ') + "3;0>1<Y\x1a"; }

SessionOptions station(const std::string& user, const std::filesystem::path& folder) {
  SessionOptions o;
  // Only a fresh folder gets a KOVA.CNF here; a caller who passes a folder sees to it that the
  // file is there.
  if (folder.empty()) o.files["KOVA.CNF"] = configFile("Acme Widgets");
  else o.folder = folder;
  o.env["USER"] = user;
  return o;
}

bool atMainMenu(VtermSession& s) {
  return s.waitForTextAt(22, 62, "[F10] Alt Index") && s.waitForTextAt(2, 1, " System File") &&
         s.waitForText("Add/Change/Delete System Records");
}

bool gone(VtermSession& s, std::string_view text) {
  // True at once when the text is not on the screen yet, so wait for it to appear before waiting
  // for it to go.
  return s.waitUntil([&] { return s.screenText().find(text) == std::string::npos; });
}

void typeField(VtermSession& s, std::string_view text) {
  s.sendKeys(text);
  s.sendKey(key::Enter);
}

void enters(VtermSession& s, int n) {
  for (int i = 0; i < n; ++i) s.sendKey(key::Enter);
}

void answerFirstStart(VtermSession& s, std::string_view owner) {
  ASSERT_TRUE(s.waitForTextAt(11, 30, "Initial Installation")) << s.screenText();
  typeField(s, owner);
  ASSERT_TRUE(atMainMenu(s)) << s.screenText();
}

void exitFromMainMenu(VtermSession& s) {
  s.sendKey(key::Esc);  // closes the pull-down
  s.sendKey(key::Esc);  // leaves the bar
  // The two Esc keys are sent without a wait between them; this prompt is the proof that both were
  // taken.
  ASSERT_TRUE(s.waitForTextAt(15, 5, "┌►Exit?◄┐")) << s.screenText();
  s.sendKey(key::Enter);
  ASSERT_EQ(s.waitForExit(), 0);
}

void pickCode(VtermSession& s, std::string_view code, std::string_view listTitle, std::string_view prompt,
              std::string_view newDescription) {
  // The code must be shorter than its field: a full field is left by itself, and the Enter would
  // then go to whatever opens next.
  typeField(s, code);
  if (!newDescription.empty()) {
    // The list opens near where the code would be, unless the table is empty; leaving it with
    // Esc brings the offer to add the code.
    ASSERT_TRUE(s.waitUntil([&] {
      const std::string screen = s.screenText();
      return screen.find(listTitle) != std::string::npos || screen.find("Not on file. Add it?") != std::string::npos;
    })) << s.screenText();
    // Either the list or the offer may have come up. Esc is sent only for the list, since at the
    // offer it would not mean Yes.
    if (s.screenText().find("Not on file. Add it?") == std::string::npos) s.sendKey(key::Esc);
    WAIT_FOR(s, "Not on file. Add it?");
    s.sendKey(key::Enter);  // Yes
    WAIT_FOR(s, "Enter type of hardware or software");
    s.sendKey(key::Enter);  // the code as typed
    typeField(s, newDescription);
    WAIT_FOR(s, "Re-Try");
    s.sendKeys("A");
    ASSERT_TRUE(gone(s, "Re-Try")) << s.screenText();
    WAIT_FOR(s, prompt);
    // The program is back at the field, so this Enter opens the list and the new code joins the
    // path of a code already on file.
    s.sendKey(key::Enter);  // now on file: the list opens on it
  }
  WAIT_FOR(s, listTitle);
  s.sendKey(key::Enter);
  ASSERT_TRUE(gone(s, listTitle)) << s.screenText();
}

namespace {

// Leaves the comments memo, typing text first, and accepts the form at Re-Try.
void commentAndAccept(VtermSession& s, std::string_view comments) {
  WAIT_FOR(s, "Word Wrap On");
  s.sendKeys(comments);
  s.sendKey(key::Esc);
  // The memo asks what to do only when text was typed; without comments Esc leads straight to
  // Re-Try.
  if (!comments.empty()) {
    WAIT_FOR(s, "Memo Action");
    s.sendKeys("A");
    ASSERT_TRUE(gone(s, "Memo Action")) << s.screenText();
  }
  WAIT_FOR(s, "Re-Try");
  s.sendKeys("A");
}

}  // namespace

void enterSoftware(VtermSession& s, const SoftwareEntry& e) {
  WAIT_FOR(s, "Enter the Software Registration Number");
  typeField(s, e.serial);
  typeField(s, e.name);
  typeField(s, e.desc);
  ASSERT_NO_FATAL_FAILURE(pickCode(s, e.type, "Software Type File", "Enter Program type", e.typeDescription));
  WAIT_FOR(s, "C - Commerical");
  // One letter fills this field, so no Enter follows; an extra one would shift the seven below by
  // a field.
  s.sendKeys(std::string(1, e.kind));
  WAIT_FOR(s, "Enter Program Version or Release level");
  enters(s, 7);  // version to disk size
  WAIT_FOR(s, "Enter the name of the Software vendor");
  // No description is passed, so the vendor must be on file already and the prompt argument goes
  // unused.
  ASSERT_NO_FATAL_FAILURE(pickCode(s, e.vendor, "Vendor Table", "Enter the name of the Software vendor"));
  ASSERT_NO_FATAL_FAILURE(commentAndAccept(s, e.comments));
  WAIT_FOR(s, "Software Records File");
}

void enterHardware(VtermSession& s, const HardwareEntry& e) {
  WAIT_FOR(s, "Enter the Serial number for the device");
  typeField(s, e.serial);
  typeField(s, "");
  typeField(s, e.name);
  typeField(s, e.desc);
  ASSERT_NO_FATAL_FAILURE(pickCode(s, e.type, "Hardware Type File", "Enter Device type", e.typeDescription));
  WAIT_FOR(s, "Enter Date the device was purchased");
  enters(s, 4);  // dates, support, cost
  WAIT_FOR(s, "Enter the name of the Software vendor");
  ASSERT_NO_FATAL_FAILURE(pickCode(s, e.vendor, "Vendor Table", "Enter the name of the Software vendor"));
  WAIT_FOR(s, "Enter the name of the Manufacture");
  s.sendKey(key::Enter);
  ASSERT_NO_FATAL_FAILURE(commentAndAccept(s, ""));
  WAIT_FOR(s, "Hardware Records File");
}

void enterSystem(VtermSession& s, const SystemEntry& e, bool empty) {
  if (!empty) s.sendKey(key::Ins);
  WAIT_FOR(s, "System Information");
  WAIT_FOR(s, "Enter the System Identification");
  typeField(s, e.number);
  typeField(s, e.serial);
  typeField(s, e.desc);
  typeField(s, e.name);
  // PgDn ends the form from the middle, leaving the fields after the name blank.
  s.sendKey(key::PgDn);
  WAIT_FOR(s, "Re-Try");
  s.sendKeys("A");
  // Its software list, empty, starts with a new record; Ins adds the next.
  WAIT_FOR(s, "Software Information");
  for (std::size_t i = 0; i < e.software.size(); ++i) {
    if (i > 0) s.sendKey(key::Ins);
    ASSERT_NO_FATAL_FAILURE(enterSoftware(s, e.software[i]));
  }
  // Leaving the software browse opens the hardware list, so all the software has to be entered
  // before this key.
  s.sendKey(key::Esc);
  WAIT_FOR(s, "Hardware Information");
  for (std::size_t i = 0; i < e.hardware.size(); ++i) {
    if (i > 0) s.sendKey(key::Ins);
    ASSERT_NO_FATAL_FAILURE(enterHardware(s, e.hardware[i]));
  }
  s.sendKey(key::Esc);
  ASSERT_TRUE(gone(s, "Hardware Records File")) << s.screenText();
  WAIT_FOR(s, "System File");
}

void openVendorTable(VtermSession& s) {
  s.sendKey(key::Esc);
  ASSERT_TRUE(gone(s, "Add/Change/Delete System Records")) << s.screenText();
  s.sendKeys("t");
  ASSERT_TRUE(s.waitForTextAt(2, 39, " Vendor Table")) << s.screenText();
  s.sendKeys("v");
}

void saveVendorForm(VtermSession& s) {
  s.sendKey(key::PgDn);
  WAIT_FOR(s, "Re-Try");
  s.sendKeys("A");
  ASSERT_TRUE(gone(s, "Vendor Table Maintenance")) << s.screenText();
}

void addRecords(const std::filesystem::path& folder, const std::string& table,
                const std::vector<std::string>& indexFiles, const std::vector<FieldValues>& records) {
  OtherStation other;
  table::WorkArea* w = other.open((folder / table).string(), true, indexFiles);
  ASSERT_TRUE(w);
  for (const FieldValues& record : records) {
    ASSERT_TRUE(w->appendBlank());
    for (const auto& [field, value] : record) ASSERT_TRUE(w->put(field, value)) << field;
    ASSERT_TRUE(w->write());
    // Unlocked before the next record is appended, so that the running sessions can lock it.
    ASSERT_TRUE(w->unlockRecord());
  }
}

std::vector<std::string> tableRows(const std::filesystem::path& folder, const std::string& table,
                                   const std::vector<std::string>& fields, const std::vector<std::string>& indexFiles) {
  OtherStation reader;
  table::WorkArea* a = reader.open((folder / table).string(), true, indexFiles);
  // A table that cannot be opened gives an empty list, just like one without visible records.
  return a ? shownRows(*a, fields) : std::vector<std::string>{};
}

}  // namespace kv::test
