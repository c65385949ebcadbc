/*
 * Answers questions about the process from the system (environment, program path, working
 * directory) and fills the os table through which the program reaches its services. The
 * constructor sets the clock, files, environment lookup and printers; openTerminal adds the screen
 * and sound later, and only when it succeeds. The os entries for printer, terminal and sound are
 * plain pointers to objects this class owns.
 */
#include "platform/platform.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/ncurses_terminal.h"
#include "platform/sound.h"

namespace kv::platform {

std::string systemEnv(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  return v ? std::string(v) : std::string();
}

std::string runningProgramPath() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

std::string currentDirectory() {
  std::error_code ec;
  auto p = std::filesystem::current_path(ec);
  return ec ? std::string() : p.string() + "/";
}

// Joins text only, so ".." and links stay as written: in /home/u, "data" gives "/home/u/data" and
// "" gives "/home/u/". When the working directory cannot be read, the path comes back unchanged,
// still relative.
std::string absolutePath(const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  std::string here = currentDirectory();
  if (here.empty()) return path;
  return path.empty() ? here : here + path;
}

IoResult changeDirectory(const std::string& folder) {
  if (::chdir(folder.c_str()) == 0) return IoResult::success();
  return IoResult::failure("cannot change to " + folder + ": " + std::strerror(errno));
}

SystemPlatform::SystemPlatform(const std::string& dataFolder) {
  os.clock = &systemClock();
  os.files = &posixFileSystem();
  os.getenv = systemEnv;
  os.programPath = runningProgramPath();
  os.station = 0;  // no workstation numbering on Linux
  std::string folder = absolutePath(dataFolder);
  // Still empty if no folder was given and the working directory is unreadable; adding a slash
  // then would name the root.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  printers_ = systemPrintService(systemEnv, folder);
  os.printer = printers_.get();
}

SystemPlatform::~SystemPlatform() = default;

// error must not be null, since each failure writes or reads it.
bool SystemPlatform::openTerminal(std::string* error) {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    *error = "standard input and output must be a terminal";
    return false;
  }
  std::unique_ptr<NcursesTerminal> terminal = NcursesTerminal::open(error);
  if (!terminal) {
    if (error->empty()) *error = "cannot use this terminal";
    return false;
  }
  // The sound refers to the terminal object itself, which stays at the same address when its
  // owning pointer moves below.
  sound_ = std::make_unique<BellSound>(*terminal);
  terminal_ = std::move(terminal);
  os.terminal = terminal_.get();
  os.sound = sound_.get();
  return true;
}

}  // namespace kv::platform
