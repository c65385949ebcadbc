#include "reports/report_state.h"

#include <cmath>
#include <cstdio>

#include "screen/output_state.h"
#include "screen/runtime.h"
#include "values/picture.h"

namespace kv::reports {

namespace {

values::DateSettings dates() {
  const screen::Runtime& r = screen::rt();
  return {r.dateFormat, r.os.clock->today().year};
}

}  // namespace

int centredColumn(int width, std::string_view text) {
  return static_cast<int>(std::floor((width - static_cast<double>(text.size())) / 2.0 + 0.5));
}

std::string todayText() {
  const platform::LocalDate d = screen::rt().os.clock->today();
  const auto date = values::Date::fromYmd(d.year, d.month, d.day);
  return values::formatDate(date.value_or(values::Date{}), dates());
}

std::string timeText() {
  const long s = static_cast<long>(screen::rt().os.clock->secondsSinceMidnight());
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", s / 3600 % 24, s / 60 % 60, s % 60);
  return buf;
}

std::string pageNumber(int page) { return pictured(values::Value(page), "999999"); }

std::string pictured(const values::Value& value, std::string_view picture) {
  return values::formatValue(value, picture, dates());
}

std::string fieldText(const values::Value& value) { return value.isText() ? value.text() : std::string(); }

void lineAt(const ReportState& r, int col, std::string_view text) {
  screen::devPos(screen::output().head.row + 1, r.margin + col);
  screen::devOut(text);
}

void sameRowAt(const ReportState& r, int col, std::string_view text) {
  screen::devPos(screen::output().head.row, r.margin + col);
  screen::devOut(text);
}

void beginDirectPrint(const platform::JobOptions& job) {
  screen::output().jobOptions = job;
  screen::setDevice(screen::Device::Printer);
  screen::setConsoleEcho(false);
}

void closingRow() { screen::devPos(screen::output().head.row + 1, 0); }

void endDirectPrint() { screen::setDevice(screen::Device::Screen); }

}  // namespace kv::reports
