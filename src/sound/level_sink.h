#pragma once

#include <cstdint>

namespace brimtone {

// Where a voice renderer puts its output: Hold(left, right, n) says the voice
// sounds those levels for the next n cycles. This one adds level x cycles
// into a voice's own sums; the segment renderer's SampleWalker turns the same
// calls into per-sample averages.
struct SumSink {
  int32_t& left;
  int32_t& right;

  // The sums wrap instead of overflowing: a render held back too long gives a
  // wrong sample, never undefined behaviour.
  void Hold(int32_t levelLeft, int32_t levelRight, uint32_t cycles) {
    left = static_cast<int32_t>(static_cast<uint32_t>(left) +
                                static_cast<uint32_t>(levelLeft) * cycles);
    right = static_cast<int32_t>(static_cast<uint32_t>(right) +
                                 static_cast<uint32_t>(levelRight) * cycles);
  }
};

template <typename Voice>
SumSink SumsOf(Voice& voice) {
  return SumSink{voice.sumLeft, voice.sumRight};
}

}  // namespace brimtone
