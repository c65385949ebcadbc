// The station's work files: the tables TEMP and TEMP1 ... TEMP4 that file creation, structure
// upgrade and Reorganize/Sort build in the data directory, and the lock that tells a running
// program's work files from those a killed one left behind.
//
// Names. On disk every work file is the station name in small letters followed by "", "a" ...
// "d" and ".dbf"/".dbt", as every other file the program creates is in small letters: a folder
// shared over a file system that ignores letter case then never holds two spellings of one file.
// The station name itself (the memory variable TEMP) keeps the letters start-up chose.
//
// Lock. The station name is the first seven characters of the user name, so one user on two
// terminals, or two users whose names begin alike, share the work files. A program holds an
// exclusive lock on the station's lock file "<station>.lck" (one byte, through the platform file
// interface, so the lock belongs to this open and conflicts with any other, also in the same
// process) for as long as it uses the work files (WorkFileUse). Another program of the station
// that wants them waits; the clean-up at start-up and at the end of the run takes the lock
// without waiting and erases nothing while another program holds it. The lock file stays: erasing
// it while another program is about to lock it would let two programs hold "the" lock at once.
//
// A kill while the work files are in use releases the lock with the process, so the next start
// of the station erases what was left. Before erasing it finishes any replacement of a table
// that a kill cut off, because such a replacement may still have to move a work file into place.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace kv::store {

struct StoreRuntime;

// The on-disk names of TEMP and TEMP1 ... TEMP4 for a station name (without extension).
std::array<std::string, 5> workFileNames(std::string_view station);

// The station's work-file names for the store (TEMP = 0 ... TEMP4 = 4); start-up sets the station
// name, "STAT0" until then.
void setWorkFileNames(std::string_view station);
const std::string& workFile(int n);

// Erases a work table's files (.dbf and .dbt); a missing file is no error.
void eraseWorkTable(std::string_view name);
// Erases the work table that a failed replacement of table was to move into place, unless the
// replacement had been decided and cannot be completed now: the next open of table completes it.
void eraseWorkTableUnlessPending(std::string_view table, std::string_view work);

// Holds the station's work files for its lifetime, waiting on the message line while another
// program of the station holds them. Nested uses in one program share the first one's lock.
class WorkFileUse {
 public:
  WorkFileUse();
  ~WorkFileUse();
  WorkFileUse(const WorkFileUse&) = delete;
  WorkFileUse& operator=(const WorkFileUse&) = delete;

 private:
  StoreRuntime* runtime_;
};

// Whether the station's work table TEMP exists (in either spelling of its name).
bool workTableExists(std::string_view station);
// Erases the station's work files (TEMP ... TEMP4, .dbf and .dbt, in small or capital letters)
// when no running program holds them; true when erased, false when another program holds them.
bool eraseWorkFiles(std::string_view station);

}  // namespace kv::store
