// Files of /proc and /sys report a size of 0 and are produced as they are read, so they are read
// in pieces until read() gives nothing more, never by their size. Every open is close-on-exec and
// non-blocking (a FIFO put where a host file should be must not hang the scan).
#include "platform/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace kv::platform {

bool readHostFile(const std::string& path, std::size_t maxBytes, std::string* out) {
  out->clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  char buf[16384];
  bool ok = true;
  while (out->size() < maxBytes) {
    const ssize_t got = ::read(fd, buf, std::min(sizeof buf, maxBytes - out->size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ok = false;
      break;
    }
    if (got == 0) break;
    out->append(buf, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return ok;
}

bool modifiedTime(const std::string& path, std::int64_t* seconds) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  *seconds = static_cast<std::int64_t>(st.st_mtime);
  return true;
}

std::string hostName() {
  utsname u{};
  if (::uname(&u) != 0) return {};
  return u.nodename;
}

std::string localIsoDate(std::int64_t seconds) {
  const time_t t = static_cast<time_t>(seconds);
  tm local{};
  if (!::localtime_r(&t, &local)) return {};
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  return text;
}

bool filesEndingWith(const std::string& folder, const std::string& suffix, std::vector<std::string>* out) {
  out->clear();
  DIR* d = ::opendir(folder.c_str());
  if (!d) return false;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
    struct stat st {};
    if (::stat((folder + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) out->push_back(name);
  }
  ::closedir(d);
  std::sort(out->begin(), out->end());
  return true;
}

}  // namespace kv::platform
