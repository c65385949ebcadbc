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

// The first start in a fresh folder: gives owner to the owner question and waits for the main
// menu. Fatal failures stay inside: call it in ASSERT_NO_FATAL_FAILURE.
void answerFirstStart(VtermSession& s, std::string_view owner);

// From the menu bar with a pull-down open out of the program: "Exit?" answered Yes and the
// program ended well. Call it in ASSERT_NO_FATAL_FAILURE.
void exitFromMainMenu(VtermSession& s);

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
