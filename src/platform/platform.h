// Everything outside the program that it talks to, in one bundle: the terminal, the clock, the
// sound, the file system, the printers, the environment and facts about the running program.
// The real program wires the system's; tests wire a headless terminal, a manual clock, a
// recording printer, a fixed environment and the real file system in a temporary folder (or a
// fault layer over it).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/file.h"
#include "platform/printer.h"
#include "platform/sound.h"
#include "platform/terminal.h"

namespace kv::platform {

struct Platform {
  Terminal* terminal = nullptr;
  Clock* clock = nullptr;
  Sound* sound = nullptr;
  // Every file the program reads or writes, data tables and text files alike.
  FileSystem* files = nullptr;
  // Printers and print queues; nullptr: there is none and every job fails with a message.
  PrintService* printer = nullptr;
  // Environment lookup; an unset variable reads as "".
  std::function<std::string(const std::string&)> getenv;
  // Full path of the running program as recorded at start, "" when unknown.
  std::string programPath;
  // Network workstation number: there is no workstation numbering on Linux, so 0.
  int station = 0;
};

// The process environment, as getenv sees it.
std::string systemEnv(const std::string& name);
// The running binary's full path (from /proc/self/exe), "" when it cannot be read.
std::string runningProgramPath();
// The current directory with a final "/", "" when it cannot be read.
std::string currentDirectory();
// path made absolute against the current directory ("" stands for the current directory);
// an absolute path is given back as it is.
std::string absolutePath(const std::string& path);
// Makes folder the current directory; the failure names the folder and the reason.
IoResult changeDirectory(const std::string& folder);

// The running system's platform, wired here and nowhere else: the system clock, the real file
// system, the process environment, the program's path and the print service whose default
// printout folder lies in dataFolder ("" : the current directory). The screens open the
// terminal and its bell here too (openTerminal); an unattended run puts a headless terminal in
// os, and the command line needs none. It lives as long as os is used.
class SystemPlatform {
 public:
  explicit SystemPlatform(const std::string& dataFolder = "");
  ~SystemPlatform();
  SystemPlatform(const SystemPlatform&) = delete;
  SystemPlatform& operator=(const SystemPlatform&) = delete;

  // The terminal of standard input and output for the screens, and the sound on it, into os;
  // false with the reason when there is none that the screens can use.
  bool openTerminal(std::string* error);

  Platform os;

 private:
  std::unique_ptr<PrintService> printers_;
  std::unique_ptr<Terminal> terminal_;
  std::unique_ptr<Sound> sound_;
};

}  // namespace kv::platform
