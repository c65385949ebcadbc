// A screen run again and again over a fresh inventory whose store writes through a
// FaultFileSystem, the n-th changing operation failing in run n: for the "whole or not at all"
// checks of what a screen stores.
#pragma once

#include <functional>

#include <gtest/gtest.h>

#include "platform/file.h"
#include "store/store_runtime.h"
#include "support/data_fixture.h"
#include "support/fault_fs.h"

namespace kv::test {

// Calls run for n = 1 .. runs with the fixture and its faults armed to fail operation n (each
// run traced with its n); faults.failed() tells run whether the failure came. Returns how many
// runs it came in.
inline int eachFailingWrite(long runs, const std::function<void(DataFixture&, const FaultFileSystem&)>& run) {
  int failedRuns = 0;
  for (long n = 1; n <= runs; ++n) {
    SCOPED_TRACE(n);
    DataFixture f;
    FaultFileSystem faults(platform::posixFileSystem());
    store::StoreRuntime faulty(faults, &f.sh.clock);
    store::StoreScope scope(faulty);
    faults.failAt(n);
    run(f, faults);
    if (faults.failed()) ++failedRuns;
  }
  return failedRuns;
}

}  // namespace kv::test
