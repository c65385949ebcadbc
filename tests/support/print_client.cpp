/*
 * Loads the print client library, asks the loader which file one of its symbols came from and
 * resolves the links in that path.
 */
#include "support/print_client.h"

#include <dlfcn.h>

#include <filesystem>

namespace kv::test {

std::string printClientLibraryFile() {
  void* handle = ::dlopen(KOVASTO_PRINT_CLIENT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (!handle) return {};
  Dl_info info{};
  void* symbol = ::dlsym(handle, "cupsServer");
  if (!symbol || !::dladdr(symbol, &info) || !info.dli_fname) return {};
  std::error_code error;
  const std::filesystem::path file = std::filesystem::canonical(info.dli_fname, error);
  return error ? std::string() : file.string();
}

}  // namespace kv::test
