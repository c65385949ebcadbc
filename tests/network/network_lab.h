// The network lab the tests of this folder run on: a GlusterFS share served from a network
// namespace of its own, with one client mount per station behind a link that can be delayed and
// cut (scripts/netlab). make test-network brings it up and names its folder in KOVASTO_NETLAB;
// without it, or without root, FUSE and namespaces, every test here is skipped with the reason.
#pragma once

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "table/status.h"

namespace kv::test {

class NetworkLab {
 public:
  // The lab named in KOVASTO_NETLAB when it is up; otherwise nullptr and *why says what is missing.
  static const NetworkLab* find(std::string* why);

  // Mount i (1 ..) of a station behind the link: coherent (direct I/O, no attribute or entry cache).
  std::string station(int i) const;
  // A coherent mount beside the server: a cut of the link leaves it working.
  std::string near() const;

  // Sets the link's delay each way; cuts it (every packet lost) and restores it. False when the
  // link did not take the command.
  [[nodiscard]] bool delay(int ms) const;
  [[nodiscard]] bool cut() const;
  [[nodiscard]] bool restore() const;
  // Waits until every mount answers again after the link came back (each client reconnects on
  // its own); a minute at most.
  void untilMountsAnswer() const;

 private:
  explicit NetworkLab(std::string folder) : folder_(std::move(folder)) {}
  bool control(const std::string& command) const;
  std::string folder_;
};

// The link cut while the object lives; at its end the link is restored and every mount answers.
class LinkCut {
 public:
  explicit LinkCut(const NetworkLab& lab) : lab_(lab), cut_(lab.cut()) {}
  ~LinkCut() {
    (void)lab_.restore();
    lab_.untilMountsAnswer();
  }
  bool cut() const { return cut_; }
  LinkCut(const LinkCut&) = delete;
  LinkCut& operator=(const LinkCut&) = delete;

 private:
  const NetworkLab& lab_;
  bool cut_;
};

// A fresh folder on the share, the same folder under every mount; removed at the end.
class ShareFolder {
 public:
  explicit ShareFolder(const NetworkLab& lab);
  ~ShareFolder();
  ShareFolder(const ShareFolder&) = delete;
  ShareFolder& operator=(const ShareFolder&) = delete;
  // The folder as a station sees it through its mount.
  std::string on(const std::string& mount) const { return mount + "/" + name_; }

 private:
  const NetworkLab& lab_;
  std::string name_;
};

// Tries op until another station no longer holds what it needs; a minute at most, far past the
// lab's timeout, so that a lock the server never frees fails the test instead of hanging it.
template <typename Op>
table::Status untilFree(Op op) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  for (;;) {
    table::Status s = op();
    if (s.code() != table::Status::Code::Busy || std::chrono::steady_clock::now() > end) return s;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
}

// The tests of this folder: each is skipped, saying why, when there is no lab.
class NetworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    lab_ = NetworkLab::find(&why);
    if (!lab_) GTEST_SKIP() << why;
  }
  const NetworkLab& lab() const { return *lab_; }

 private:
  const NetworkLab* lab_ = nullptr;
};

}  // namespace kv::test
