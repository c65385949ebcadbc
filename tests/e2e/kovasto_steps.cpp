#include "e2e/kovasto_steps.h"

#include <gtest/gtest.h>

#include "platform/keys.h"

namespace kv::test {

std::string configFile(const std::string& owner) {
  return owner + std::string(30 - owner.size(), ' ') + "3;0>1<Y\x1a";
}

SessionOptions station(const std::string& user, const std::filesystem::path& folder) {
  SessionOptions o;
  if (folder.empty())
    o.files["KOVA.CNF"] = configFile("Acme Widgets");
  else
    o.folder = folder;
  o.env["USER"] = user;
  return o;
}

bool atMainMenu(VtermSession& s) {
  return s.waitForTextAt(22, 62, "[F10] Alt Index") && s.waitForTextAt(2, 1, " System File") &&
         s.waitForText("Add/Change/Delete System Records");
}

bool gone(VtermSession& s, std::string_view text) {
  return s.waitUntil([&] { return s.screenText().find(text) == std::string::npos; });
}

void typeField(VtermSession& s, std::string_view text) {
  s.sendKeys(text);
  s.sendKey(key::Enter);
}

void answerFirstStart(VtermSession& s, std::string_view owner) {
  ASSERT_TRUE(s.waitForTextAt(11, 30, "Initial Installation")) << s.screenText();
  typeField(s, owner);
  ASSERT_TRUE(atMainMenu(s)) << s.screenText();
}

void exitFromMainMenu(VtermSession& s) {
  s.sendKey(key::Esc);  // closes the pull-down
  s.sendKey(key::Esc);  // leaves the bar
  ASSERT_TRUE(s.waitForTextAt(15, 5, "┌►Exit?◄┐")) << s.screenText();
  s.sendKey(key::Enter);
  ASSERT_EQ(s.waitForExit(), 0);
}

void addRecords(const std::filesystem::path& folder, const std::string& table,
                const std::vector<std::string>& indexFiles, const std::vector<FieldValues>& records) {
  OtherStation other;
  table::WorkArea* w = other.open((folder / table).string(), true, indexFiles);
  ASSERT_TRUE(w);
  for (const FieldValues& record : records) {
    ASSERT_TRUE(w->appendBlank());
    for (const auto& [field, value] : record) ASSERT_TRUE(w->put(field, value)) << field;
    ASSERT_TRUE(w->write());
    ASSERT_TRUE(w->unlockRecord());
  }
}

std::vector<std::string> tableRows(const std::filesystem::path& folder, const std::string& table,
                                   const std::vector<std::string>& fields,
                                   const std::vector<std::string>& indexFiles) {
  OtherStation reader;
  table::WorkArea* a = reader.open((folder / table).string(), true, indexFiles);
  return a ? shownRows(*a, fields) : std::vector<std::string>{};
}

}  // namespace kv::test
