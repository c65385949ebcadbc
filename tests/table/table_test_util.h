// Shared pieces of the table tests: a fresh folder per test and small helpers.
#pragma once

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "platform/headless.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "table/engine.h"

namespace kv::test {

#define KV_OK(expr)                               \
  do {                                            \
    ::kv::table::Status kv_s_ = (expr);           \
    ASSERT_TRUE(kv_s_.isOk()) << kv_s_.message(); \
  } while (0)

}  // namespace kv::test
