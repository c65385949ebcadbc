// The text viewer over a 500 MB text file generated into a temporary folder (removed when the
// benchmarks end): opening it, Ctrl-PgDn to the end, PgUp runs back, Ctrl-PgUp, each key with its
// window drawn, next to reading one buffer of the file and reading the whole file once. Every
// key should take no longer than reading one buffer; the engine's memory is its buffer whatever
// the file's size (reported as buffer_bytes).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "output/text_viewer.h"
#include "platform/file.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "screen/runtime.h"

namespace {

using kv::output::DisplayEngine;

constexpr std::uint64_t kFileBytes = 500ull << 20;
constexpr int kCtrlPgUp = 132, kCtrlPgDn = 172, kPgUp = 18;

// The generated file and a headless screen for the viewer to draw on.
struct ViewerWorld {
  ViewerWorld() : terminal(clock), runtime(makePlatform()), scope(runtime) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kovasto-viewer-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    folder = pattern;
    file = (folder / "big.txt").string();
    std::ofstream out(file, std::ios::binary);
    std::string block;
    for (long line = 0; block.size() < (1 << 20); ++line)
      block +=
          "Line " + std::to_string(line) + std::string(static_cast<std::size_t>(20 + line * 37 % 60), '.') + "\r\n";
    for (std::uint64_t written = 0; written < kFileBytes; written += block.size()) out << block;
  }
  ~ViewerWorld() { std::filesystem::remove_all(folder); }
  kv::platform::Platform& makePlatform() {
    os.terminal = &terminal;
    os.clock = &clock;
    os.files = &kv::platform::posixFileSystem();
    return os;
  }
  kv::output::ViewerSetup setup() const {
    kv::output::ViewerSetup s;
    s.file = file;
    s.top = 1;
    s.bottom = 22;
    s.browse = true;
    s.maxLineLength = 80;
    return s;
  }

  kv::platform::ManualClock clock;
  kv::platform::HeadlessTerminal terminal;
  kv::platform::Platform os;
  kv::screen::Runtime runtime;
  kv::screen::RuntimeScope scope;
  std::filesystem::path folder;
  std::string file;
};

ViewerWorld& world() {
  static ViewerWorld w;  // made on first use, removed at exit
  return w;
}

void press(DisplayEngine& e, int key) {
  e.apply(key);
  e.draw();
}

// A key timed on its own: the benchmarks that need an untimed key between two timed ones time
// each key with the clock instead of pausing the benchmark's timer, as pausing and resuming
// costs about a microsecond of its own, most of it counted in the time measured.
void pressTimed(benchmark::State& state, DisplayEngine& e, int key) {
  const auto start = std::chrono::steady_clock::now();
  press(e, key);
  state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

void Viewer_Open(benchmark::State& state) {
  ViewerWorld& w = world();
  for (auto _ : state) {
    DisplayEngine e;
    if (e.init(w.setup()) != 0) state.SkipWithError("cannot open");
    e.draw();
    benchmark::DoNotOptimize(e.topOffset());
  }
}

void Viewer_CtrlPgDn(benchmark::State& state) {
  ViewerWorld& w = world();
  DisplayEngine e;
  if (e.init(w.setup()) != 0) state.SkipWithError("cannot open");
  for (auto _ : state) {
    pressTimed(state, e, kCtrlPgDn);
    press(e, kCtrlPgUp);
  }
  state.counters["buffer_bytes"] = static_cast<double>(e.bufferBytes());
}

void Viewer_CtrlPgUp(benchmark::State& state) {
  ViewerWorld& w = world();
  DisplayEngine e;
  if (e.init(w.setup()) != 0) state.SkipWithError("cannot open");
  for (auto _ : state) {
    press(e, kCtrlPgDn);
    pressTimed(state, e, kCtrlPgUp);
  }
}

// One PgUp per iteration, running back from the end (again from the end when the top is reached).
void Viewer_PgUp(benchmark::State& state) {
  ViewerWorld& w = world();
  DisplayEngine e;
  if (e.init(w.setup()) != 0) state.SkipWithError("cannot open");
  press(e, kCtrlPgDn);
  for (auto _ : state) {
    pressTimed(state, e, kPgUp);
    if (e.topOffset() == 0) press(e, kCtrlPgDn);
  }
  state.counters["buffer_bytes"] = static_cast<double>(e.bufferBytes());
}

// The floor: one buffer read at an offset walking back through the file, as PgUp does.
void Read_OneBuffer(benchmark::State& state) {
  ViewerWorld& w = world();
  std::unique_ptr<kv::platform::File> f;
  if (!kv::platform::posixFileSystem().open(w.file, kv::platform::OpenMode::ReadOnly, &f)) state.SkipWithError("open");
  char buf[4096];
  std::uint64_t at = kFileBytes - 4096;
  for (auto _ : state) {
    std::size_t got = 0;
    (void)f->read(at, sizeof buf, buf, &got);
    benchmark::DoNotOptimize(buf[0]);
    at = at >= 2048 + 4096 ? at - 2048 : kFileBytes - 4096;
  }
}

void Read_WholeFileOnce(benchmark::State& state) {
  ViewerWorld& w = world();
  std::unique_ptr<kv::platform::File> f;
  if (!kv::platform::posixFileSystem().open(w.file, kv::platform::OpenMode::ReadOnly, &f)) state.SkipWithError("open");
  std::string buf(1 << 20, '\0');
  for (auto _ : state) {
    std::uint64_t total = 0;
    for (std::uint64_t at = 0; at < kFileBytes; at += buf.size()) {
      std::size_t got = 0;
      (void)f->read(at, buf.size(), buf.data(), &got);
      total += got;
    }
    benchmark::DoNotOptimize(total);
  }
}

}  // namespace

BENCHMARK(Viewer_Open)->Unit(benchmark::kMicrosecond);
BENCHMARK(Viewer_CtrlPgDn)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(Viewer_CtrlPgUp)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(Viewer_PgUp)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(Read_OneBuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK(Read_WholeFileOnce)->Unit(benchmark::kMillisecond)->Iterations(2);
