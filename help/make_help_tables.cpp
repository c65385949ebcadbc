// Builds the help tables and the manual that ship with the program from the plain-text sources
// in this folder, with the program's own table engine:
//
//   help_texts.txt   the help texts: a line "== ID" starts the text of a help id
//   help_topics.txt  the topics: blocks of "proc:", "title:", "hot:", "file:", "line:" and
//                    "scr:" lines (scr may repeat, one line each), blocks apart by blank lines
//   manual.txt       the user's manual; a line holding only a form feed starts a new page
//
// Usage: make_help_tables SOURCE_FOLDER OUTPUT_FOLDER. Writes kovahelp.dbf/.dbt, kovaht.dbf/.dbt
// and MANUAL.TXT (CR LF line ends) into the output folder. Each file is written under a
// temporary name and renamed into place, so a failed build leaves the previous files. Sources
// must be plain ASCII (the tables hold code page 437 text) and manual lines at most 80
// characters; anything else stops the build with the file and line named.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/file.h"
#include "table/engine.h"

namespace {

using kv::table::Engine;
using kv::table::FieldList;
using kv::table::Status;
using kv::values::Value;

constexpr int kIdWidth = 14;  // ID and HELPFILE: the topic page compares them blanks included
constexpr int kTitleWidth = 40;

struct Failure {
  std::string message;
};

std::vector<std::string> readLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Failure{"cannot read " + path};
  std::vector<std::string> lines;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    for (unsigned char c : line)
      if (c > 126 || (c < 32 && c != '\f' && c != '\t'))
        throw Failure{path + ":" + std::to_string(number) + ": only plain ASCII text is allowed"};
    lines.push_back(line);
  }
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::size_t end = lines.size();
  while (end > 0 && lines[end - 1].find_first_not_of(' ') == std::string::npos) --end;
  std::size_t begin = 0;
  while (begin < end && lines[begin].find_first_not_of(' ') == std::string::npos) ++begin;
  std::string out;
  for (std::size_t i = begin; i < end; ++i) {
    if (i > begin) out += "\r\n";
    out += lines[i];
  }
  return out;
}

void check(const Status& s) {
  if (!s) throw Failure{s.message()};
}

void renameInto(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) throw Failure{"cannot rename " + from + " to " + to};
}

// Creates the table under a temporary name, fills it and moves it into place as name.dbf/.dbt.
void writeTable(const std::string& folder, const std::string& name, const FieldList& fields,
                const std::vector<std::map<std::string, std::string>>& records) {
  Engine engine(kv::platform::posixFileSystem());
  const std::string temp = folder + "/" + name + "_new";
  check(engine.create(temp, fields));
  kv::table::WorkArea* area = nullptr;
  check(engine.open(temp, {}, &area));
  for (const auto& record : records) {
    check(area->appendBlank());
    for (const auto& [field, value] : record) check(area->put(field, Value(value)));
    check(area->write());
  }
  check(engine.close(area->alias()));
  renameInto(temp + ".dbf", folder + "/" + name + ".dbf");
  renameInto(temp + ".dbt", folder + "/" + name + ".dbt");
}

std::vector<std::map<std::string, std::string>> helpTexts(const std::string& path) {
  std::vector<std::map<std::string, std::string>> records;
  std::vector<std::string> text;
  std::string id;
  auto flush = [&] {
    if (!id.empty()) records.push_back({{"ID", id}, {"HSCREEN", joined(text)}});
    text.clear();
  };
  for (const std::string& line : readLines(path)) {
    if (line.rfind("== ", 0) == 0) {
      flush();
      id = line.substr(3);
      if (id.empty() || static_cast<int>(id.size()) > kIdWidth) throw Failure{path + ": bad help id \"" + id + "\""};
      for (const auto& r : records)
        if (r.at("ID") == id) throw Failure{path + ": help id " + id + " given twice"};
    } else if (!id.empty()) {
      text.push_back(line);
    }
  }
  flush();
  return records;
}

std::vector<std::map<std::string, std::string>> topics(const std::string& path) {
  std::vector<std::map<std::string, std::string>> records;
  std::map<std::string, std::string> topic;
  std::vector<std::string> scr;
  const std::map<std::string, std::string> fieldOf = {
      {"proc", "HELPPROC"}, {"title", "HELPTITLE"}, {"hot", "HELPHOT"}, {"file", "HELPFILE"}, {"line", "HELPLINE"}};
  auto flush = [&] {
    if (topic.empty() && scr.empty()) return;
    if (!topic.count("HELPTITLE")) throw Failure{path + ": a topic without a title"};
    topic["HELPSCR"] = joined(scr);
    records.push_back(topic);
    topic.clear();
    scr.clear();
  };
  for (const std::string& line : readLines(path)) {
    if (!line.empty() && line[0] == '#') continue;
    if (line.find_first_not_of(' ') == std::string::npos) {
      flush();
      continue;
    }
    const auto colon = line.find(':');
    if (colon == std::string::npos) throw Failure{path + ": not a topic line: " + line};
    const std::string key = line.substr(0, colon);
    std::string value = line.substr(colon + 1);
    if (!value.empty() && value[0] == ' ') value.erase(0, 1);
    if (key == "scr") {
      scr.push_back(value);
    } else if (fieldOf.count(key)) {
      // The page shows the title without its last character: keep one blank behind it.
      const std::map<std::string, int> widths = {
          {"proc", 10}, {"title", kTitleWidth - 1}, {"hot", 6}, {"file", kIdWidth}, {"line", 78}};
      if (static_cast<int>(value.size()) > widths.at(key)) throw Failure{path + ": too long for its field: " + line};
      topic[fieldOf.at(key)] = value;
    } else {
      throw Failure{path + ": unknown topic line: " + line};
    }
  }
  flush();
  return records;
}

void writeManual(const std::string& source, const std::string& folder) {
  std::string out;
  int number = 0;
  for (const std::string& line : readLines(source)) {
    ++number;
    if (line == "\f") {
      out += '\f';
      continue;
    }
    if (line.size() > 80) throw Failure{source + ":" + std::to_string(number) + ": line longer than 80 characters"};
    out += line + "\r\n";
  }
  const std::string temp = folder + "/MANUAL.TXT_NEW";
  {
    std::ofstream o(temp, std::ios::binary | std::ios::trunc);
    o << out;
    if (!o.flush()) throw Failure{"cannot write " + temp};
  }
  renameInto(temp, folder + "/MANUAL.TXT");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_help_tables SOURCE_FOLDER OUTPUT_FOLDER\n";
    return 2;
  }
  const std::string source = argv[1], out = argv[2];
  try {
    writeTable(out, "kovahelp", {{"ID", 'C', kIdWidth, 0}, {"HSCREEN", 'M', 10, 0}},
               helpTexts(source + "/help_texts.txt"));
    writeTable(out, "kovaht",
               {{"HELPPROC", 'C', 10, 0},
                {"HELPTITLE", 'C', kTitleWidth, 0},
                {"HELPHOT", 'C', 6, 0},
                {"HELPFILE", 'C', kIdWidth, 0},
                {"HELPLINE", 'C', 78, 0},
                {"HELPSCR", 'M', 10, 0}},
               topics(source + "/help_topics.txt"));
    writeManual(source + "/manual.txt", out);
  } catch (const Failure& f) {
    std::cerr << "make_help_tables: " << f.message << "\n";
    return 1;
  }
  return 0;
}
