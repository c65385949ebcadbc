/*
 * Turns stored fields, memo texts and file-check findings into JSON, one object per line.
 * fieldJson picks the conversion by the field's type letter and sets its result only on success;
 * numbers go through numberJson, texts through the CSV export's conversion with its guard taken
 * off. The objects are ordered, so keys are written in the order they were added.
 */
#include "cli/json_output.h"

#include <charconv>

#include "freeform/csv_text.h"
#include "values/date_format.h"

namespace kv::cli {

using table::Status;

namespace {

std::string_view trimmed(std::string_view s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

Status notA(const table::FieldDef& f, std::string_view stored, const char* what) {
  return Status::corrupt("field " + f.name + ": \"" + std::string(trimmed(stored)) + "\" is not " + what);
}

Status numberJson(const table::FieldDef& f, std::string_view stored, nlohmann::ordered_json* out) {
  std::string_view t = trimmed(stored);
  // Blank reads as no value; asterisks are how a value too wide for its field is stored.
  if (t.empty() || t.find_first_not_of('*') == std::string_view::npos) {
    *out = nullptr;
    return Status::success();
  }
  // from_chars takes a minus sign but no plus, so "+12" is read as "12".
  if (t.front() == '+') t.remove_prefix(1);
  const char* end = t.data() + t.size();
  // A whole number too large for long long, or one stored with a point, such as "12.5", fails here
  // and is tried as a double below.
  if (f.decimals == 0) {
    long long n = 0;
    if (auto [p, ec] = std::from_chars(t.data(), end, n); ec == std::errc() && p == end) {
      *out = n;
      return Status::success();
    }
  }
  double d = 0;
  // The whole text must be used up: in fixed format "1e5" stops at the e and is refused as
  // corrupt.
  if (auto [p, ec] = std::from_chars(t.data(), end, d, std::chars_format::fixed); ec != std::errc() || p != end)
    return notA(f, stored, "a number");
  *out = d;
  return Status::success();
}

}  // namespace

Status fieldJson(const table::FieldDef& f, std::string_view stored, nlohmann::ordered_json* out) {
  switch (f.type) {
    case 'N': return numberJson(f, stored, out);
    case 'D':
      if (trimmed(stored).empty()) {
        *out = nullptr;
        return Status::success();
      }
      if (!values::dateFromStorage(stored)) return notA(f, stored, "a date");
      *out = freeform::exportFieldText(f, stored);  // YYYY-MM-DD
      return Status::success();
    case 'L': {
      // Empty export text becomes null, "T" true and anything else false.
      const std::string t = freeform::exportFieldText(f, stored);
      *out = t.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(t == "T");
      return Status::success();
    }
    default:
      *out = std::string(freeform::unguardedText(freeform::exportFieldText(f, stored)));
      return Status::success();
  }
}

nlohmann::ordered_json memoJson(std::string_view cp437) {
  return std::string(freeform::unguardedText(freeform::exportMemoText(cp437)));
}

// The indent of -1 keeps the object on one line and line breaks inside texts come out escaped, so
// the newline added here is the only one.
void appendJsonLine(std::string& out, const nlohmann::ordered_json& object) {
  // Code page 437 converted is always UTF-8, so nothing can fail to encode here; replacement
  // keeps a line whole should it ever not be.
  out += object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  out += '\n';
}

void writeFindingsJson(const std::vector<FileFinding>& findings, bool quiet, std::ostream& out) {
  std::string lines;
  for (const FileFinding& f : findings) {
    if (quiet && f.problem.empty()) continue;
    nlohmann::ordered_json o = {{"file", f.file}, {"ok", f.problem.empty()}};
    o["problem"] = f.problem.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(f.problem);
    o["more_problems"] = f.moreProblems;
    o["unchecked"] = f.unchecked;
    appendJsonLine(lines, o);
  }
  out << lines;
}

}  // namespace kv::cli
