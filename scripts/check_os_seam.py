#!/usr/bin/env python3
"""Checks that the operating system is reached only through src/platform/: no source file
elsewhere under src/ includes an OS header or calls the OS, the C++ library's own doors to it
(files, folders, threads, clocks) included. Everything else reaches those through the platform
bundle (platform/platform.h), so that tests can put a headless terminal, a manual clock or a
fault layer underneath and nothing slips past them.

    scripts/check_os_seam.py [top of the worktree]
    scripts/check_os_seam.py --self-test    # the patterns against a table of lines

A use that has to stay outside the platform is listed in ALLOWED with its file, what it uses
and why; an entry that no longer matches anything is reported too, so the list stays short.
"""
import glob
import os
import re
import sys

# Headers that open a door to the OS.
HEADERS = re.compile(
    r'^\s*#\s*include\s*<('
    r'unistd\.h|fcntl\.h|sys/[\w/]+\.h|dirent\.h|signal\.h|csignal|termios\.h|poll\.h|pwd\.h|grp\.h|'
    r'dlfcn\.h|spawn\.h|netdb\.h|arpa/[\w/]+\.h|netinet/[\w/]+\.h|curses\.h|ncurses\.h|term\.h|'
    r'fstream|filesystem|thread|stdio\.h'
    r')>', re.M)

# Calls and names: a global-scope or unqualified OS call, the library's files, folders, clocks
# and sleeps, and the platform's real parts, which only the platform's own wiring hands out.
# (snprintf from <cstdio> is text formatting, not OS: <cstdio> is refused, std::snprintf is not.)
# Calls and names. Common words (open, read, time ...) count only as global-scope calls
# (::read), since the program's own classes have members of those names; the names only the OS
# uses count unqualified too. Then the library's files, folders, threads, clocks and sleeps, and
# the platform's real parts, which only the platform's own wiring (platform.h) hands out.
# (<cstdio> stays allowed for std::snprintf, which formats text; its file calls are refused.)
CALLS = re.compile(
    r'(?<![\w.>:])::(?:open|openat|read|write|pread|pwrite|close|stat|lstat|fstat|access|unlink|rename|'
    r'mkdir|rmdir|kill|pipe|dup|dup2|sleep|time|select|poll|signal|raise|system|exit|abort)\s*\('
    r'|(?<![\w.>:])(?:::)?(?:chdir|fchdir|getcwd|getpid|getppid|fork|vfork|execl|execlp|execv|execvp|execve|'
    r'waitpid|isatty|ioctl|fcntl|mmap|munmap|popen|pclose|fopen|fdopen|readlink|realpath|usleep|nanosleep|'
    r'localtime|localtime_r|gmtime|gmtime_r|clock_gettime|gettimeofday|getenv|setenv|unsetenv|mkstemp|'
    r'opendir|readdir|closedir|sigaction|posix_spawn|posix_spawnp)\s*\('
    r'|std::(?:getenv|system|fopen|tmpfile|time|clock|localtime|gmtime|rename|tmpnam)\s*\('
    r'|std::(?:filesystem|ifstream|ofstream|fstream|thread|jthread|this_thread)\b'
    r'|\b(?:system_clock|steady_clock|high_resolution_clock|sleep_for|sleep_until)\b'
    r'|\b(?:SystemClock|posixFileSystem|systemClock|systemPrintService|NcursesTerminal|BellSound)\b')

# file (from the top), the text the finding shows, why it stays.
ALLOWED = [
    # The engine can be made without a clock (tools and table tests); the program always gives
    # it the platform's. A file opened on its own paces its lock waits by the system clock too.
    ('src/table/engine.cpp', 'systemClock', 'the clock of an engine made without one'),
    ('src/table/index_file.h', 'systemClock', 'the clock of an index file opened without an engine'),
    ('src/table/memo_file.h', 'systemClock', 'the clock of a memo file opened without an engine'),
]


def code_only(text):
    """The text with comments and string and character literals blanked, lines kept."""
    def blank(m):
        return re.sub(r'[^\n]', ' ', m.group(0))
    pattern = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)
    return pattern.sub(blank, text)


def findings_in(text):
    out = []
    for m in HEADERS.finditer(text):
        out.append((text.count('\n', 0, m.start()) + 1, '<' + m.group(1) + '>'))
    code = code_only(text)
    code = re.sub(r'^\s*#.*$', lambda m: ' ' * len(m.group(0)), code, flags=re.M)
    for m in CALLS.finditer(code):
        shown = re.sub(r'\s*\($', '', m.group(0)).lstrip(':')
        out.append((code.count('\n', 0, m.start()) + 1, shown))
    return out


# Lines the check refuses (what it shows) and lines it lets through (None).
CASES = [
    ('#include <unistd.h>', '<unistd.h>'),
    ('#include <sys/stat.h>', '<sys/stat.h>'),
    ('#include <fstream>', '<fstream>'),
    ('  if (::chdir(folder.c_str()) != 0) {', 'chdir'),
    ('  int pid = getpid();', 'getpid'),
    ('  ssize_t n = ::read(fd, buf, 10);', 'read'),
    ('  auto p = std::filesystem::absolute(name);', 'std::filesystem'),
    ('  std::ifstream in(path);', 'std::ifstream'),
    ('  std::this_thread::sleep_for(pause);', 'sleep_for'),
    ('  auto t = std::chrono::system_clock::now();', 'system_clock'),
    ('  platform::SystemClock clock;', 'SystemClock'),
    ('  fs = &platform::posixFileSystem();', 'posixFileSystem'),
    ('  const char* v = std::getenv("HOME");', 'std::getenv'),
    ('#include <cstdio>', None),
    ('  std::snprintf(buf, sizeof buf, "%d", n);', None),
    ('  Status s = DbfFile::open(fs, path, true, &dbf);', None),
    ('  Status WorkArea::BulkReader::read(std::uint32_t recno) {', None),
    ('  virtual IoResult read(std::uint64_t offset) = 0;', None),
    ('  if (auto r = file->write(0, text); !r) return r;', None),
    ('  std::string home = rt().os.getenv("HOME");', None),
    ('  // ::chdir would change every thread\'s folder', None),
    ('  msg = "std::ifstream is not used here";', None),
    ('  std::chrono::microseconds wait{20};', None),
]


def self_test():
    wrong = []
    for line, want in CASES:
        got = [what for _, what in findings_in(line + '\n')]
        if (want is None and got) or (want is not None and want not in got):
            wrong.append(f'{line!r}: found {got}, expected {want}')
    for w in wrong:
        print(w)
    return 1 if wrong else 0


def main():
    if sys.argv[1:] == ['--self-test']:
        return self_test()
    top = sys.argv[1] if len(sys.argv) > 1 else '.'
    src = os.path.join(top, 'src')
    faults = []
    used = set()
    for path in sorted(glob.glob(os.path.join(src, '**', '*'), recursive=True)):
        if not path.endswith(('.cpp', '.h')):
            continue
        rel = os.path.relpath(path, top).replace(os.sep, '/')
        if rel.startswith('src/platform/'):
            continue
        text = open(path, encoding='utf-8', errors='replace').read()
        for line, what in findings_in(text):
            entry = next((a for a in ALLOWED if a[0] == rel and a[1] == what), None)
            if entry:
                used.add(entry)
                continue
            faults.append(f'{rel}:{line}: {what} outside src/platform/ (reach it through the platform)')
    for entry in ALLOWED:
        if entry not in used:
            faults.append(f'{entry[0]}: the allowed use of {entry[1]} is gone: remove it from ALLOWED')
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
