#pragma once

#include <cstdint>
#include <vector>

namespace zarvex::hid {

// When each step of an exchange with the panel happened, for the
// benchmarks that ask where a transfer's time goes: off (one relaxed load
// a step) unless started.
enum class TTraceStep : uint8_t {
  Tick,       // the pacing timer fired
  WriteCall,  // a report handed to the system
  WriteDone,  // the system said it was written
  ReadDone,   // a report read by the reading thread
  Taken,      // the reading thread took it for the main thread
  Handled,    // the main thread ran its handler
};

struct TTraceEvent {
  TTraceStep step;
  int64_t micros;  // steady clock
};

void StartTrace();
void Trace(TTraceStep step);
// What was traced since StartTrace, in order; tracing stops.
std::vector<TTraceEvent> StopTrace();

}  // namespace zarvex::hid
