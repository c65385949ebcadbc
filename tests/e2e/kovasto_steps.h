// Steps the end-to-end tests take with the real program in a VtermSession: starting a station,
// the first-start owner question, the main menu and its way out, and reading the tables a
// session left behind as another station would.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/vterm_session.h"
#include "support/data_fixture.h"

namespace kv::test {

// Waits for a text on the emulated screen; the screen goes into the failure message.
#define WAIT_FOR(session, text) ASSERT_TRUE((session).waitForText(text)) << (session).screenText()

// KOVA.CNF as the first start writes it: the name padded to 30, the colour code, Ctrl-Z.
std::string configFile(const std::string& owner);

// A workstation of user (its USER) past the first start: in a fresh folder configured for
// "Acme Widgets" when folder is empty, else in the folder another station already uses.
SessionOptions station(const std::string& user, const std::filesystem::path& folder = {});

// Waits for the main menu with the first pull-down open, as the program starts.
bool atMainMenu(VtermSession& s);

// Waits until the text has left the screen.
bool gone(VtermSession& s, std::string_view text);

// Types a field's text and leaves the field with Enter.
void typeField(VtermSession& s, std::string_view text);

// Presses Enter n times, leaving n fields as they are.
void enters(VtermSession& s, int n);

// The first start in a fresh folder: gives owner to the owner question and waits for the main
// menu. Fatal failures stay inside: call it in ASSERT_NO_FATAL_FAILURE.
void answerFirstStart(VtermSession& s, std::string_view owner);

// From the menu bar with a pull-down open out of the program: "Exit?" answered Yes and the
// program ended well. Call it in ASSERT_NO_FATAL_FAILURE.
void exitFromMainMenu(VtermSession& s);

// A lookup field of a form (a type or a vendor): types code and takes it from the list that
// opens on it (listTitle). With newDescription the type code is not on file yet and is added on
// the spot with that description; the field's prompt shows again before the list.
void pickCode(VtermSession& s, std::string_view code, std::string_view listTitle, std::string_view prompt,
              std::string_view newDescription = {});

// What the software and hardware forms are given; the other fields are left empty.
struct SoftwareEntry {
  std::string serial{}, name{}, desc{}, type{}, typeDescription{};  // a description adds a new type
  char kind = 'C';                                                  // the first letter of the S/W type
  std::string vendor{};                                             // a vendor on file
  std::string comments{};
};
struct HardwareEntry {
  std::string serial{}, name{}, desc{}, type{}, typeDescription{};
  std::string vendor{};  // the vendor bought from, on file; no manufacturer
};
struct SystemEntry {
  std::string number{}, serial{}, desc{}, name{};
  std::vector<SoftwareEntry> software{};
  std::vector<HardwareEntry> hardware{};
};

// Fills the open software form from its first field and accepts it; afterwards the software
// browse shows. Call these in ASSERT_NO_FATAL_FAILURE.
void enterSoftware(VtermSession& s, const SoftwareEntry& e);
void enterHardware(VtermSession& s, const HardwareEntry& e);
// Adds a system from the System File browse (Ins), or from the form an empty file opens by
// itself (empty = true), with its software and hardware, each list empty before; ends in the
// System File browse.
void enterSystem(VtermSession& s, const SystemEntry& e, bool empty);

// From the main menu as it starts to the vendor browse ("Tables", "Vendor Table").
void openVendorTable(VtermSession& s);
// Ends the vendor form from any field: PgDn, "Accept" at Re-Try, and the form closes.
void saveVendorForm(VtermSession& s);

// Appends the records to a table in folder through another station, keeping the index files
// named up to date. Call it in ASSERT_NO_FATAL_FAILURE.
void addRecords(const std::filesystem::path& folder, const std::string& table,
                const std::vector<std::string>& indexFiles, const std::vector<FieldValues>& records);

// The visible records of a table in folder as another station reads them, each as the trimmed
// texts of the named fields joined by '|'; in the order of the first index file named, else in
// record order.
std::vector<std::string> tableRows(const std::filesystem::path& folder, const std::string& table,
                                   const std::vector<std::string>& fields,
                                   const std::vector<std::string>& indexFiles = {});

}  // namespace kv::test
