// Read and write times against a real panel over the system's own HID layer
// (hidraw on Linux, HID.dll on Windows): the same program, built for both,
// gives figures that can stand side by side on one machine. The panel must
// be plugged; it may take some seconds to appear (Wine presents hidraw
// devices a while after its server starts).
//   bench_panel_transfer [seconds to wait for the panel, default 10] [runs, default 3]
// Prints one line per run and then
//   FIGURES read_ms=R (x56 ticks=T) write_ms=W (x56 ticks=U)
// with the medians, and what they are in 10 ms ticks per parameter, then
//   STEPS ... where each exchange's time went (median and 90th percentile,
// in ms, over every exchange of the runs): the tick to the write, the write
// itself, the panel's answer, the reading thread, the main thread, and the
// wait for the next tick; and the ticks' period.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "cli/panel_session.h"
#include "hid/system_hid_platform.h"
#include "hid/transfer_trace.h"

namespace {
using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

using zarvex::hid::TTraceEvent;
using zarvex::hid::TTraceStep;

// The time of each step of every exchange: a report written after a tick,
// its answer read, taken and handled, and the tick that follows.
struct TSteps {
  std::vector<double> toWrite, write, answer, reader, main, toTick, period;
  void Add(const std::vector<TTraceEvent>& events) {
    int64_t tick = -1, call = -1, done = -1, read = -1, taken = -1, handled = -1;
    const auto ms = [](int64_t from, int64_t to) { return (to - from) / 1000.0; };
    for (const TTraceEvent& e : events) {
      switch (e.step) {
        case TTraceStep::Tick:
          if (tick >= 0) period.push_back(ms(tick, e.micros));
          if (handled >= 0) toTick.push_back(ms(handled, e.micros));
          tick = e.micros;
          handled = -1;
          break;
        case TTraceStep::WriteCall:
          if (tick >= 0) toWrite.push_back(ms(tick, e.micros));
          call = e.micros;
          break;
        case TTraceStep::WriteDone:
          if (call >= 0) write.push_back(ms(call, e.micros));
          done = e.micros;
          read = -1;
          break;
        case TTraceStep::ReadDone:
          if (done >= 0 && read < 0) answer.push_back(ms(done, e.micros));
          read = e.micros;
          break;
        case TTraceStep::Taken:
          if (read >= 0) reader.push_back(ms(read, e.micros));
          taken = e.micros;
          break;
        case TTraceStep::Handled:
          if (taken >= 0) main.push_back(ms(taken, e.micros));
          handled = e.micros;
          taken = -1;
          break;
      }
    }
  }
  static std::string Figure(const char* name, std::vector<double> v) {
    if (v.empty()) return std::string(" ") + name + "=-";
    std::sort(v.begin(), v.end());
    char text[96];
    std::snprintf(text, sizeof text, " %s=%.2f/%.2f", name, v[v.size() / 2], v[v.size() * 9 / 10]);
    return text;
  }
  void Print() const {
    std::printf("STEPS median/p90 ms:%s%s%s%s%s%s%s\n", Figure("tick_to_write", toWrite).c_str(),
                Figure("write", write).c_str(), Figure("answer", answer).c_str(), Figure("reader", reader).c_str(),
                Figure("main", main).c_str(), Figure("handled_to_tick", toTick).c_str(),
                Figure("tick_period", period).c_str());
  }
};

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}
}  // namespace

int main(int argc, char* argv[]) {
  const int waitSeconds = argc > 1 ? std::atoi(argv[1]) : 10;
  const int runs = std::max(1, argc > 2 ? std::atoi(argv[2]) : 3);
  const auto platform = zarvex::hid::MakeSystemHidPlatform();
  const auto deadline = Clock::now() + std::chrono::seconds(waitSeconds);
  std::vector<zarvex::cli::PanelNode> panels;
  while ((panels = zarvex::cli::FindPanels(*platform)).empty() && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  if (panels.empty()) {
    std::fprintf(stderr, "bench_panel_transfer: no panel after %d s\n", waitSeconds);
    return 3;
  }
  std::vector<double> reads, writes;
  TSteps steps;
  for (int run = 1; run <= runs; ++run) {
    zarvex::cli::TPanelSession session(*platform, panels.front().path);
    int code = session.Connect();
    auto start = Clock::now();
    zarvex::hid::StartTrace();
    if (code == zarvex::cli::kOk) code = session.Read();
    const double readMs = MsSince(start);
    start = Clock::now();
    if (code == zarvex::cli::kOk) code = session.Write(session.Record());
    const double writeMs = MsSince(start);
    steps.Add(zarvex::hid::StopTrace());
    if (code != zarvex::cli::kOk) {
      std::fprintf(stderr, "bench_panel_transfer: run %d: exit %d: %s\n", run, code,
                   session.Message().c_str());
      return code;
    }
    reads.push_back(readMs);
    writes.push_back(writeMs);
    std::printf("run %d: read %.0f ms, write %.0f ms\n", run, readMs, writeMs);
  }
  const double read = Median(reads), write = Median(writes);
  std::printf("FIGURES read_ms=%.0f (x56 ticks=%.2f) write_ms=%.0f (x56 ticks=%.2f)\n", read,
              read / 560.0, write, write / 560.0);
  steps.Print();
  return 0;
}
