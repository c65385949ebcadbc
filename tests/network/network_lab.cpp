/*
 * Finds the lab through an environment variable and turns its folder into mount paths, link
 * commands and test folders. Link changes go through control, which runs scripts/netlab; after a
 * restore, untilMountsAnswer gives the clients time to reconnect before tests use their mounts.
 */
#include "network/network_lab.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace kv::test {

const NetworkLab* NetworkLab::find(std::string* why) {
  // The variable is read once per process, but the mounts are probed on each call, so a lab that
  // goes down later still gives nullptr.
  static const NetworkLab* lab = []() -> const NetworkLab* {
    const char* folder = std::getenv("KOVASTO_NETLAB");
    if (!folder || !*folder) return nullptr;
    return new NetworkLab(folder);
  }();
  if (lab) {
    struct stat st;
    if (::stat(lab->station(1).c_str(), &st) == 0 && ::stat(lab->near().c_str(), &st) == 0) return lab;
    *why = "the network lab in " + lab->folder_ + " is not up (make test-network brings it up)";
    return nullptr;
  }
  *why = "no network lab: make test-network brings one up (it needs root, /dev/fuse and network namespaces)";
  return nullptr;
}

std::string NetworkLab::station(int i) const { return folder_ + "/mnt/st" + std::to_string(i); }

std::string NetworkLab::near() const { return folder_ + "/mnt/near"; }

bool NetworkLab::control(const std::string& command) const {
  // From the root folder: the test's current folder may lie on a mount whose link is cut, where
  // the tools the script runs could not even learn their current folder.
  const std::string line = "cd / && " + std::string(KOVASTO_SOURCE_DIR) + "/scripts/netlab " + command;
  return std::system(line.c_str()) == 0;
}

bool NetworkLab::delay(int ms) const { return control("delay '" + folder_ + "' " + std::to_string(ms)); }

bool NetworkLab::cut() const { return control("cut '" + folder_ + "'"); }

bool NetworkLab::restore() const { return control("restore '" + folder_ + "'"); }

void NetworkLab::untilMountsAnswer() const {
  // One deadline serves all mounts together; when it passes, the wait ends without reporting an
  // error.
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  std::error_code ec;
  for (const auto& mount : std::filesystem::directory_iterator(folder_ + "/mnt", ec)) {
    struct stat st;
    while (::stat(mount.path().c_str(), &st) != 0 && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
}

ShareFolder::ShareFolder(const NetworkLab& lab) : lab_(lab) {
  std::string pattern = lab.near() + "/test-XXXXXX";
  // mkdtemp replaces the X's in pattern itself, so the name can only be taken afterwards:
  // test-a1B2c3 becomes /mnt/st1/test-a1B2c3 under station 1.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder on the share: " + pattern);
  name_ = std::filesystem::path(pattern).filename().string();
}

ShareFolder::~ShareFolder() {
  std::error_code ec;
  // Removed beside the server, so a cut link does not matter; the error code keeps a failed
  // removal from throwing out of the destructor.
  std::filesystem::remove_all(on(lab_.near()), ec);
}

}  // namespace kv::test
