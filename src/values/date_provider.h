// The one owner of the date settings in force: the date format start-up chooses and the clock
// whose year places a two-digit year. The screen runtime holds the program's provider and the
// store's runtime hands the same one to the table engine, so a form, a report, a generator limit
// and an index expression all read "01/01/80" in the same century, and that century moves with
// the clock instead of with the year the program was built.
#pragma once

#include <string>
#include <utility>

#include "platform/clock.h"
#include "values/date_format.h"

namespace kv::values {

class DateProvider {
 public:
  // The format start-up begins with, before a configuration asks for four-digit years.
  static constexpr const char* kStartFormat = "mm/dd/yy";

  explicit DateProvider(const platform::Clock& clock, std::string format = kStartFormat)
      : clock_(&clock), format_(std::move(format)) {}

  const std::string& format() const { return format_; }
  void setFormat(std::string format) { format_ = std::move(format); }
  // The settings as of now: the year is read from the clock at each call.
  DateSettings settings() const { return DateSettings{format_, clock_->today().year}; }

 private:
  const platform::Clock* clock_;
  std::string format_;
};

}  // namespace kv::values
