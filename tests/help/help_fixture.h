// A shell on a headless screen whose program lies in the folder "prog" of the test folder, with
// helpers that write help tables there (or in the data folder) and a key reader that plays keys
// (after any the program put into the keyboard buffer) and keeps a picture of the screen at
// every key the program waits for.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "help/help_state.h"
#include "platform/headless.h"
#include "platform/screen_buffer.h"
#include "screen/colours.h"
#include "screen/draw.h"
#include "screen/runtime.h"
#include "screen/settings.h"
#include "store/store_runtime.h"
#include "support/shell_fixture.h"
#include "table/engine.h"

namespace kv::test {

struct Topic {
  std::string proc, title, hot, file, line, scr;
};

struct HelpFixture : ShellFixture {
  HelpFixture() {
    std::filesystem::create_directory(folder.path() / "prog");
    os.programPath = (folder.path() / "prog" / "kovasto").string();
    screen.settings.set(screen::slot::AppId, values::Value("KOVA"));
    screen::ZCOLORS("3;0>1<Y");
    screen.keyWait.reader = [this](double) {
      shots.push_back(screen.console.screen());
      if (auto put = screen.console.readKey(0)) return *put;  // a key the program put back
      if (script.empty()) throw platform::ScriptEnded();
      const int k = script.front();
      script.pop_front();
      screen.console.setLastKey(k);
      return k;
    };
  }

  std::string prog() const { return (folder.path() / "prog").string() + "/"; }
  std::string data() const { return folder.path().string() + "/"; }

  // The help table KOVAHELP in folder: ID C 14 (stored padded with blanks) and HSCREEN.
  static void writeTexts(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& texts) {
    writeTable(folder, "KOVAHELP", {{"ID", 'C', 14, 0}, {"HSCREEN", 'M', 10, 0}}, [&](table::WorkArea& a) {
      for (const auto& [id, text] : texts) {
        ASSERT_TRUE(a.appendBlank());
        ASSERT_TRUE(a.put("ID", values::Value(id)));
        ASSERT_TRUE(a.put("HSCREEN", values::Value(text)));
        ASSERT_TRUE(a.write());
      }
    });
  }
  static void writeTopics(const std::string& folder, const std::vector<Topic>& topics) {
    writeTable(folder, "KOVAHT",
               {{"HELPPROC", 'C', 10, 0},
                {"HELPTITLE", 'C', 40, 0},
                {"HELPHOT", 'C', 6, 0},
                {"HELPFILE", 'C', 14, 0},
                {"HELPLINE", 'C', 78, 0},
                {"HELPSCR", 'M', 10, 0}},
               [&](table::WorkArea& a) {
                 for (const Topic& t : topics) {
                   ASSERT_TRUE(a.appendBlank());
                   ASSERT_TRUE(a.put("HELPPROC", values::Value(t.proc)));
                   ASSERT_TRUE(a.put("HELPTITLE", values::Value(t.title)));
                   ASSERT_TRUE(a.put("HELPHOT", values::Value(t.hot)));
                   ASSERT_TRUE(a.put("HELPFILE", values::Value(t.file)));
                   ASSERT_TRUE(a.put("HELPLINE", values::Value(t.line)));
                   ASSERT_TRUE(a.put("HELPSCR", values::Value(t.scr)));
                   ASSERT_TRUE(a.write());
                 }
               });
  }
  static void writeTable(const std::string& folder, const std::string& name, const table::FieldList& fields,
                         const std::function<void(table::WorkArea&)>& fill) {
    table::Engine e(platform::posixFileSystem());
    ASSERT_TRUE(e.create(folder + name, fields));
    table::WorkArea* a = nullptr;
    ASSERT_TRUE(e.open(folder + name, {}, &a));
    fill(*a);
    ASSERT_TRUE(e.close(a->alias()));
    std::filesystem::rename(folder + name + ".dbf", folder + name + ".DBF");
    std::filesystem::rename(folder + name + ".dbt", folder + name + ".DBT");
  }
  // The stored text of id in the help table of folder ("<none>" without a record).
  static std::string storedText(const std::string& folder, const std::string& id) {
    table::Engine e(platform::posixFileSystem());
    table::WorkArea* a = nullptr;
    if (!e.open(folder + "KOVAHELP", {}, &a)) return "<no table>";
    for (table::Status s = a->goTop(); s && !a->eof(); s = a->skip(1))
      if (screen::trimRight(a->value("ID").text()) == id) return a->value("HSCREEN").text();
    return "<none>";
  }

  void keysIn(std::initializer_list<int> keys) { script.insert(script.end(), keys); }
  void typeIn(std::string_view text) {
    for (char c : text) script.push_back(static_cast<unsigned char>(c));
  }
  // Row r of the screen as it was at the n-th key wait (from 0; -1 the last).
  std::string shotRow(int n, int r) const {
    const auto& s = n < 0 ? shots.back() : shots.at(static_cast<std::size_t>(n));
    return s.rowText(r);
  }

  std::deque<int> script;
  std::vector<platform::ScreenBuffer> shots;
};

}  // namespace kv::test
