/*
 * Places report text relative to the printer head and formats the values that go there. The head's
 * row is the shared state: lineAt moves to the next row and sameRowAt then adds to it, so a row's
 * first text must go through lineAt.
 */
#include "reports/report_state.h"

#include <cmath>
#include <cstdio>

#include "print/output_state.h"
#include "screen/runtime.h"
#include "values/date_format.h"
#include "values/picture.h"

namespace kv::reports {

int centredColumn(int width, std::string_view text) {
  // The length becomes a double before the subtraction, so a text wider than the page gives a
  // negative column instead of wrapping. Seven characters on 80 columns give 36.5, hence column
  // 37.
  return static_cast<int>(std::floor((width - static_cast<double>(text.size())) / 2.0 + 0.5));
}

std::string todayText() {
  const platform::LocalDate d = screen::rt().os.clock->today();
  const auto date = values::Date::fromYmd(d.year, d.month, d.day);
  return values::formatDate(date.value_or(values::Date{}), screen::dateSettings());
}

std::string timeText() {
  const long s = static_cast<long>(screen::rt().os.clock->secondsSinceMidnight());
  char buf[16];
  // The hour wraps at 24, so 86400 seconds print as 00:00:00.
  std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", s / 3600 % 24, s / 60 % 60, s % 60);
  return buf;
}

std::string pageNumber(int page) {
  return values::formatWidened(values::Value(page), "999999", screen::dateSettings());
}

std::string pictured(const values::Value& value, std::string_view picture) {
  return values::formatValue(value, picture, screen::dateSettings());
}

std::string fieldText(const values::Value& value) { return value.isText() ? value.text() : std::string(); }

std::string_view FieldRef::text() const {
  if (type_ == 'C') return area_->stored(index_);
  if (type_ != 'M') return {};
  // The returned view points into memo_, so the next call on this FieldRef replaces it.
  memo_ = fieldText(value());
  return memo_;
}

values::Value FieldRef::value() const {
  values::Value v;
  if (index_ < 0 || !area_->get(index_, &v)) return values::Value();
  return v;
}

void lineAt(const ReportState& r, int col, std::string_view text) {
  print::devPosOut(print::output().head.row + 1, r.margin + col, text);
}

void sameRowAt(const ReportState& r, int col, std::string_view text) {
  print::devPosOut(print::output().head.row, r.margin + col, text);
}

void pageTitle(ReportState& r, int width, int dateCol) {
  ++r.pageCt;
  lineAt(r, centredColumn(width, r.header0), r.header0);
  lineAt(r, centredColumn(width, r.header1), r.header1);
  lineAt(r, 0, "Page No." + pageNumber(r.pageCt));
  sameRowAt(r, dateCol, "Date: " + todayText());
  lineAt(r, dateCol, "Time: " + timeText());
  // Four rows are printed, but the count is set to 8.
  r.lineCt = 8;
}

void nextRowAt(std::span<const print::PlacedText> texts) { print::devRowOut(print::output().head.row + 1, texts); }

void pageBreak(const ReportState& r) {
  // pageCt stays 0 until pageTitle raises it, so the break must come before the title.
  if (r.freshSheet && r.pageCt == 0) {
    (void)print::output().head.eject();
    return;
  }
  print::pageEject();
}

void closingRow() { print::devPos(print::output().head.row + 1, 0); }

}  // namespace kv::reports
