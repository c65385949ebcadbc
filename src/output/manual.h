// The user's manual: MAN, the "View/Print Manual" menu action, offers to view the manual file
// MANUAL.TXT on the screen and to print it. The file is looked for in the current folder first,
// then where the help files are (beside the program, or in ../share/kovasto for an installed
// program).
#pragma once

#include <string>

namespace kv::output {

// The manual file that MAN shows and prints; "" when there is none.
std::string manualFile();
// Sends the file unchanged to the local printer; false (with the reason shown) when it did not.
bool printManual(const std::string& path);
int MAN();

}  // namespace kv::output
