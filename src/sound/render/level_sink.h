#pragma once

#include <cstdint>

namespace brimtone {

// Adds level x cycles to a sum. Sums wrap instead of overflowing: a render
// held back too long gives a wrong sample, never undefined behaviour.
inline void AddHeld(int32_t& sum, int32_t level, uint32_t cycles) {
  sum = static_cast<int32_t>(static_cast<uint32_t>(sum) + static_cast<uint32_t>(level) * cycles);
}

// Where a voice renderer puts its output: Hold(left, right, n) says the voice
// sounds those levels for the next n cycles. This one adds level x cycles
// into a voice's own sums; the segment renderer's SampleWalker turns the same
// calls into per-sample averages.
struct SumSink {
  // Takes every stretch as it comes (see SampleWalker::WalkSpaced).
  static constexpr bool kWalksSpaced = false;

  int32_t& left;
  int32_t& right;

  void Hold(int32_t levelLeft, int32_t levelRight, uint32_t cycles) {
    AddHeld(left, levelLeft, cycles);
    AddHeld(right, levelRight, cycles);
  }
};

// Hands a voice's stretches of one level to a sink, until n cycles are
// covered: next(left, right, limit) gives the levels of the next stretch
// and returns its cycles, at most limit. A sink may take them its own way.
template <typename Sink, typename Next>
void HoldStretches(Sink& sink, uint32_t n, Next next) {
  while (n != 0) {
    int32_t left;
    int32_t right;
    const uint32_t cycles = next(left, right, n);
    sink.Hold(left, right, cycles);
    n -= cycles;
  }
}

template <typename Voice>
SumSink SumsOf(Voice& voice) {
  return SumSink{voice.sumLeft, voice.sumRight};
}

}  // namespace brimtone
