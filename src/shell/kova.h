// The program's entry procedure KOVA and its shutdown, and runProgram, which wires the real
// terminal, clock and sound around KOVA and restores the terminal on every way out.
#pragma once

#include <string>
#include <string_view>

namespace kv::shell {

// The year and the owner shown in the ownership notice of the main screen.
inline constexpr std::string_view kNoticeYear = "2026";
inline constexpr std::string_view kNoticeOwner = "Kovasto Software";

// KOVA: start-up, the main menu until "Exit?" is answered Yes, shutdown. Needs a screen runtime
// and a shell state installed.
void KOVA(std::string_view word1, std::string_view word2);

// The data files' creation and upgrade, run when system.dbf is missing or "U" was given.
void runFileCreation();
// Closes every open table (through the table layer's hook, when it has filled one in).
void closeAllTables();
// End-of-run clean-up: closes all tables and, when the station's work file exists, erases the
// station's ten work files (.dbf and .dbt of TEMP and TEMP1-TEMP4) unless another running
// program of the station holds them.
void ZERASEF();

// The real program: returns the process exit status (0 after a normal end, 1 when standard
// input or output is not a terminal or the program was ended at start-up). A run-time error
// restores the terminal, reports on standard error and exits with a non-zero status.
int runProgram(const std::string& word1, const std::string& word2);

}  // namespace kv::shell
