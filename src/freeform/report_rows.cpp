#include "freeform/report_rows.h"

#include <algorithm>

#include "platform/parallel.h"

namespace kv::freeform {

namespace {

// The first run of records made ahead is short, so that a report on the screen shows its first
// page at once; each further run is twice as long, up to the longest, which keeps the copies
// within a few megabytes and gives each job thousands of records.
constexpr std::size_t kFirstRun = 256;
constexpr std::size_t kLongestRun = 16384;
// A job takes at least this many records: fewer are not worth handing over.
constexpr std::size_t kJobRecords = 128;

}  // namespace

ReportRows::ReportRows(RunContext& run, const Layout& layout, std::vector<std::size_t> totalled, bool lines,
                       std::size_t jobs)
    : run_(run), layout_(layout), totalled_(std::move(totalled)), lines_(lines), runLength_(kFirstRun) {
  jobs_ = jobs == 0 ? platform::parallelWidth() : jobs;
  ahead_ = jobs_ > 1 && run_.readsRecordAlone(lines_ ? layout_.shown : std::vector<std::size_t>{}, totalled_);
}

bool ReportRows::first() {
  if (!ahead_) return run_.first();
  if (!run_.position()) return false;
  rows_.clear();
  at_ = 0;
  return settle();
}

bool ReportRows::next() {
  if (!ahead_) return run_.next();
  ++at_;
  return settle();
}

bool ReportRows::inRange() const { return ahead_ ? at_ < rows_.size() : run_.inRange(); }

bool ReportRows::settle() {
  while (at_ >= rows_.size() && !walked_) fill();
  return at_ < rows_.size() || !walkFailed_;
}

void ReportRows::fill() {
  records_.clear();
  copied_ = 0;
  while (copied_ < runLength_ && run_.inRange()) {
    const std::string_view record = run_.record();
    recordLength_ = record.size();
    records_ += record;
    ++copied_;
    if (!run_.step()) {
      walkFailed_ = true;
      break;
    }
  }
  walked_ = walkFailed_ || !run_.inRange();
  runLength_ = std::min(runLength_ * 2, kLongestRun);

  const std::size_t jobs = std::clamp<std::size_t>(copied_ / kJobRecords, 1, jobs_);
  made_.resize(std::max(made_.size(), jobs));
  platform::runAll(jobs, [&](std::size_t job) { makeRows(job, copied_ * job / jobs, copied_ * (job + 1) / jobs); });
  rows_.clear();
  for (std::size_t job = 0; job < jobs; ++job)
    rows_.insert(rows_.end(), made_[job].rows.begin(), made_[job].rows.end());
  at_ = 0;
}

void ReportRows::makeRows(std::size_t job, std::size_t from, std::size_t to) {
  JobRows& out = made_[job];
  out.text.clear();
  out.keys.clear();
  out.numbers.clear();
  out.rows.clear();
  for (std::size_t r = from; r < to; ++r) {
    const std::string_view record = std::string_view(records_).substr(r * recordLength_, recordLength_);
    if (!run_.selectedIn(record)) continue;
    Row row{job, out.text.size(), 0, 0, out.keys.size(), 0, out.numbers.size()};
    if (lines_) {
      // The second part of a wrapped line begins with a blank, as its heading does.
      for (std::size_t part = 0; part < (layout_.wrapped ? 2u : 1u); ++part) {
        const std::size_t start = out.text.size();
        if (part == 1) out.text += ' ';
        for (std::size_t s = 0; s < layout_.shown.size(); ++s) {
          if (layout_.partOf(s) != part) continue;
          out.text += ' ';
          run_.appendColumnTextIn(layout_.shown[s], record, out.text);
        }
        (part == 0 ? row.first : row.second) = out.text.size() - start;
      }
    }
    run_.appendKeyIn(record, out.keys);
    row.keyLength = out.keys.size() - row.key;
    for (std::size_t column : totalled_) out.numbers.push_back(run_.rawNumberIn(column, record));
    out.rows.push_back(row);
  }
}

std::string_view ReportRows::keyOfRow() const {
  const Row& row = rows_[at_];
  return std::string_view(made_[row.job].keys).substr(row.key, row.keyLength);
}

void ReportRows::keepKey() {
  if (!ahead_) return run_.keepKey();
  if (inRange()) keptKey_.assign(keyOfRow());
}

bool ReportRows::keyChanged() {
  if (!ahead_) return run_.keyChanged();
  return inRange() && keyOfRow() != keptKey_;
}

void ReportRows::lineParts(std::vector<std::string>& parts) {
  if (ahead_) {
    const Row& row = rows_[at_];
    const std::string_view text(made_[row.job].text);
    parts[0].assign(text.substr(row.text, row.first));
    if (layout_.wrapped) parts[1].assign(text.substr(row.text + row.first, row.second));
    return;
  }
  // The parts keep their room from one record to the next.
  parts[0].clear();
  if (layout_.wrapped) parts[1].assign(1, ' ');
  for (std::size_t s = 0; s < layout_.shown.size(); ++s) {
    std::string& part = parts[layout_.partOf(s)];
    part += ' ';
    run_.appendColumnText(layout_.shown[s], part);
  }
}

double ReportRows::number(std::size_t t) const {
  if (!ahead_) return run_.rawNumber(totalled_[t]);
  const Row& row = rows_[at_];
  return made_[row.job].numbers[row.numbers + t];
}

}  // namespace kv::freeform
