#include "freeform/report_rows.h"

#include <algorithm>
#include <utility>

#include "platform/parallel.h"

namespace kv::freeform {

namespace {

// The first run of records made ahead is short, so that a report on the screen shows its first
// page at once; each further run is twice as long, up to the longest, which keeps the copies
// within a few megabytes and gives each job hundreds of records.
constexpr std::size_t kFirstRun = 256;
constexpr std::size_t kLongestRun = 8192;
// A job takes at least this many records: fewer are not worth handing over.
constexpr std::size_t kJobRecords = 128;

}  // namespace

ReportRows::ReportRows(RunContext& run, const Layout& layout, std::vector<std::size_t> totalled, bool lines,
                       std::size_t jobs, bool beside)
    : run_(run), layout_(layout), totalled_(std::move(totalled)), lines_(lines), runLength_(kFirstRun) {
  jobs_ = jobs == 0 ? platform::parallelWidth() : jobs;
  ahead_ = jobs_ > 1 && run_.readsRecordAlone(lines_ ? layout_.shown : std::vector<std::size_t>{}, totalled_);
  // The walk beside the page loop needs a worker of its own to take it.
  beside_ = ahead_ && beside && platform::parallelWidth() > 1;
  byNumber_ = ahead_ && run_.area().entriesTellVisibility();
}

void ReportRows::run(const std::function<void()>& pageLoop) {
  if (!beside_) return pageLoop();
  pipelined_ = true;
  for (std::size_t i = 0; i < kRuns; ++i) {
    spare_.push_back(std::make_unique<Run>());
    spare_.back()->records.reserve(kLongestRun * run_.record().size());
  }
  // The page loop is the first job, which runAll runs on the calling thread; the walk is taken
  // by a worker. However the page loop ends, the walk is told to stop.
  platform::runAll(2, [&](std::size_t job) {
    if (job == 1) {
      try {
        produce();
      } catch (...) {
        // The page loop must not wait for a run that will not come: it gets an end, then
        // runAll hands on what stopped the walk.
        auto end = std::make_unique<Run>();
        end->last = true;
        end->status = table::Status::invalid("the report's records could not be read");
        std::lock_guard<std::mutex> g(m_);
        ready_.push_back(std::move(end));
        changed_.notify_all();
        throw;
      }
      return;
    }
    struct Stop {
      ReportRows& rows;
      ~Stop() {
        std::lock_guard<std::mutex> g(rows.m_);
        rows.stopped_ = true;
        rows.changed_.notify_all();
      }
    } stop{*this};
    pageLoop();
  });
  pipelined_ = false;
}

bool ReportRows::first() {
  if (!ahead_) return run_.first();
  at_ = 0;
  current_.reset();
  return settle();
}

bool ReportRows::next() {
  if (!ahead_) return run_.next();
  ++at_;
  return settle();
}

bool ReportRows::inRange() const { return ahead_ ? current_ && at_ < current_->rows.size() : run_.inRange(); }

bool ReportRows::settle() {
  while (!current_ || (at_ >= current_->rows.size() && !current_->last)) nextRun();
  if (at_ < current_->rows.size() || current_->status) return true;
  // The walk failed after the last row: told here, where the one-by-one run tells it.
  return run_.fail(current_->status);
}

void ReportRows::nextRun() {
  at_ = 0;
  if (!pipelined_) {
    if (!current_) current_ = std::make_unique<Run>();
    walk(*current_, !started_, runLength_);
    started_ = true;
    runLength_ = std::min(runLength_ * 2, kLongestRun);
    format(*current_);
    return;
  }
  std::unique_lock<std::mutex> g(m_);
  if (current_) spare_.push_back(std::move(current_));
  changed_.notify_all();
  changed_.wait(g, [&] { return !ready_.empty(); });
  current_ = std::move(ready_.front());
  ready_.pop_front();
  changed_.notify_all();
}

void ReportRows::produce() {
  // Always ends with a last run, so that the page loop never waits for one that does not come.
  std::unique_ptr<Run> walking, formatting;
  // The next spare run to walk into, once the page loop gave one back; null when it stopped.
  auto spare = [&]() -> std::unique_ptr<Run> {
    std::unique_lock<std::mutex> g(m_);
    changed_.wait(g, [&] { return stopped_ || !spare_.empty(); });
    if (stopped_) return nullptr;
    std::unique_ptr<Run> r = std::move(spare_.front());
    spare_.pop_front();
    return r;
  };
  std::size_t length = kFirstRun;
  if (!(walking = spare())) return;
  walk(*walking, true, length);
  while (walking) {
    formatting = std::exchange(walking, nullptr);
    if (!formatting->last && !(walking = spare())) return;
    length = std::min(length * 2, kLongestRun);
    // This thread walks on while the other jobs format the run before.
    Run* next = walking.get();
    Run& made = *formatting;
    if (next) {
      platform::runAll(2, [&](std::size_t job) {
        if (job == 0) walk(*next, false, length, true);
        else format(made);
      });
      if (byNumber_ && !made.last) {
        // A damaged index met beside the jobs is rebuilt now that they are done.
        if (next->status.code() == table::Status::Code::Corrupt) entries(*next, false, length, true);
        records(*next);
      }
    } else {
      format(made);
    }
    std::lock_guard<std::mutex> g(m_);
    if (stopped_) return;
    const bool ended = made.last;
    ready_.push_back(std::move(formatting));
    // The jobs found the end of the walk (by number): the run taken meanwhile lies past it.
    if (ended && walking) spare_.push_back(std::move(walking));
    changed_.notify_all();
  }
}

void ReportRows::walk(Run& r, bool first, std::size_t length, bool besideJobs) {
  r.records.clear();
  r.count = 0;
  r.status = first ? run_.start() : table::Status::success();
  if (byNumber_) {
    r.recnos.clear();
    r.last = !r.status;
    if (r.status) entries(r, first, length, !besideJobs);
    if (!besideJobs) records(r);
    return;
  }
  while (r.status && r.count < length && run_.inRange()) {
    const std::string_view record = run_.record();
    r.recordLength = record.size();
    r.records += record;
    ++r.count;
    r.status = run_.advance();
  }
  r.last = !r.status || !run_.inRange();
}

void ReportRows::entries(Run& r, bool first, std::size_t length, bool repair) {
  bool end = true;
  r.status = run_.area().entriesAhead(first, length, repair, &r.recnos, &end);
  r.last = !r.status || end;
}

void ReportRows::records(Run& r) {
  if (r.status) r.status = run_.area().entryRecords(&r.recnos, &r.records);
  if (!r.status) {
    r.recnos.clear();
    r.records.clear();
    r.last = true;
  }
  r.count = r.recnos.size();
  r.recordLength = run_.area().dbf().recordLength();
}

void ReportRows::format(Run& r) {
  const std::size_t jobs = std::clamp<std::size_t>(r.count / kJobRecords, 1, jobs_);
  r.made.resize(std::max(r.made.size(), jobs));
  platform::runAll(jobs, [&](std::size_t job) { makeRows(r, job, r.count * job / jobs, r.count * (job + 1) / jobs); });
  r.rows.clear();
  for (std::size_t job = 0; job < jobs; ++job) {
    const JobRows& made = r.made[job];
    r.rows.insert(r.rows.end(), made.rows.begin(), made.rows.end());
    if (made.ended) {
      // What the later jobs made lies past the end of the walk.
      r.last = true;
      if (!made.status) r.status = made.status;
      break;
    }
  }
}

void ReportRows::makeRows(Run& r, std::size_t job, std::size_t from, std::size_t to) {
  JobRows& out = r.made[job];
  out.text.clear();
  out.keys.clear();
  out.numbers.clear();
  out.rows.clear();
  out.ended = false;
  out.status = table::Status::success();
  const bool reading = byNumber_ && r.records.empty();
  for (std::size_t i = from; i < to; ++i) {
    std::string_view record;
    if (reading) {
      if (table::Status s = run_.area().readEntry(r.recnos[i], &out.record); !s) {
        // A record the table does not hold, as a move passes over one.
        if (s.code() == table::Status::Code::Invalid) continue;
        out.status = s;
        out.ended = true;
        return;
      }
      record = out.record;
    } else {
      record = std::string_view(r.records).substr(i * r.recordLength, r.recordLength);
    }
    if (byNumber_) {
      // What the walk's moves decide: deleted records are passed over, and the first visible
      // one past the range ends the walk.
      if (record[0] == '*') continue;
      if (!run_.inRangeIn(record)) {
        out.ended = true;
        return;
      }
    }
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
  const Row& row = current_->rows[at_];
  return std::string_view(current_->made[row.job].keys).substr(row.key, row.keyLength);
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
    const Row& row = current_->rows[at_];
    const std::string_view text(current_->made[row.job].text);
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
  const Row& row = current_->rows[at_];
  return current_->made[row.job].numbers[row.numbers + t];
}

}  // namespace kv::freeform
