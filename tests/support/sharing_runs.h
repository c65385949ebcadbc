// Several stations on one shared table at once, each a child process: the runs that the sharing
// tests make on a local folder and again over the network lab. Each station reaches the table
// through a folder of its own: on a local disk the same folder every time, on a network share
// the same share through one client mount each, so that the locks and the reads cross between
// clients as they do between machines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "table/engine.h"
#include "table/work_area.h"

namespace kv::test {

// The table the sharing runs use: a code, a quantity and a memo, indexed on the code.
extern const table::FieldList kSharingFields;
extern const std::vector<table::IndexSpec> kSharingIndexes;
// A shared open with these indexes (the sharing runs' by default), as a station opens its table.
table::OpenOptions sharedUse(const std::vector<table::IndexSpec>& indexes = kSharingIndexes);

// The area's first index, as the stations left it, holds one entry per record and equals a
// fresh build.
void expectIndexEqualsAFreshBuild(table::WorkArea& a, std::uint32_t records);

// Stations, one per folder, each append to the table "busy" there and change earlier records of
// their own, at once; afterwards (read through checkFolder) no record is lost, every change is
// counted once and the index holds exactly what a fresh rebuild holds.
void concurrentStationsLoseNothing(const std::vector<std::string>& stationFolders, const std::string& checkFolder);

// A station reading through readerFolder scans again and again in index order while writers,
// one per folder, append records and move keys down: it sees every record at most once, in
// index order, each as its index entry has it, and never a damaged page. At the end the index
// holds exactly what a fresh rebuild holds.
void aReaderScanningWhileStationsWrite(const std::vector<std::string>& writerFolders, const std::string& readerFolder);

}  // namespace kv::test
