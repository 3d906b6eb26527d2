/*
 * Records trace steps with steady-clock microsecond stamps into a fixed array of kCapacity events.
 * Trace claims each slot with an atomic counter, so threads write distinct slots, and StopTrace
 * returns the filled prefix.
 */
#include "hid/transfer_trace.h"

#include <array>
#include <atomic>
#include <chrono>

namespace zarvex::hid {

namespace {

// Enough for a few whole transfers; later steps are dropped.
constexpr size_t kCapacity = 1 << 16;
std::atomic<bool> tracing{false};
std::atomic<size_t> used{0};
std::array<TTraceEvent, kCapacity> events;

}  // namespace

void StartTrace() {
  used = 0;
  tracing = true;
}

void Trace(TTraceStep step) {
  if (!tracing.load(std::memory_order_relaxed)) return;
  const size_t at = used.fetch_add(1);
  // used keeps counting past capacity; those steps are dropped and StopTrace clamps the count.
  if (at >= kCapacity) return;
  events[at] = {step, std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count()};
}

std::vector<TTraceEvent> StopTrace() {
  tracing = false;
  const size_t n = std::min(used.load(), kCapacity);
  return {events.begin(), events.begin() + static_cast<long>(n)};
}

}  // namespace zarvex::hid
