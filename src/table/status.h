// The outcome of a table-engine operation: ok, or a failure kind with a message naming the file.
// Expected failures (not found, locked, corrupt, I/O error) are results, never exceptions.
#pragma once

#include <string>
#include <utility>

#include "platform/file.h"

namespace kv::table {

class [[nodiscard]] Status {
 public:
  enum class Code { Ok, NotFound, Busy, Corrupt, IoError, Invalid };

  Status() = default;
  static Status success() { return {}; }  // named so that it cannot pass for a test of an instance
  static Status notFound(std::string msg) { return {Code::NotFound, std::move(msg)}; }
  static Status busy(std::string msg) { return {Code::Busy, std::move(msg)}; }
  static Status corrupt(std::string msg) { return {Code::Corrupt, std::move(msg)}; }
  static Status ioError(std::string msg) { return {Code::IoError, std::move(msg)}; }
  static Status invalid(std::string msg) { return {Code::Invalid, std::move(msg)}; }

  bool isOk() const { return code_ == Code::Ok; }
  explicit operator bool() const { return isOk(); }
  Code code() const { return code_; }
  const std::string& message() const { return message_; }

 private:
  Status(Code code, std::string msg) : code_(code), message_(std::move(msg)) {}
  Code code_ = Code::Ok;
  std::string message_;
};

// A file operation's outcome as an engine status: an I/O error with the file's message when it
// failed.
inline Status io(const platform::IoResult& r) { return r ? Status::success() : Status::ioError(r.message); }

}  // namespace kv::table

// Returns the status of expr from the enclosing function when it is a failure; for functions that
// run many steps, each of which may fail.
#define KV_TRY(expr)                      \
  do {                                    \
    ::kv::table::Status kv_try_ = (expr); \
    if (!kv_try_.isOk()) return kv_try_;  \
  } while (0)
