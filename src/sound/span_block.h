#pragma once

#include <cstdint>

#include "sound/mixer.h"

// Between two frame-sequencer steps and register accesses nothing one voice
// does reaches another before the mix, so a run of spans can be laid out
// first, then stepped voice by voice, each in its own tight loop, and mixed
// sample by sample afterwards: the same spans, sums and samples as stepping
// all voices span by span.
namespace brimtone {

inline constexpr int kBlockSpans = 256;

struct SpanBlock {
  int count;
  uint32_t length[kBlockSpans];
  // The cycles of the sample the span closes (h, at least 1); 0: none.
  int32_t sampleCycles[kBlockSpans];
  bool frameStep;  // the last span ends at a frame-sequencer step
};

// What the voices closed at the samples of a block, by span.
struct BlockSums {
  ChannelSums sums[kBlockSpans];
  uint8_t gainIndex[kBlockSpans];  // the DMC's at each sample
};

// Steps every voice of the current chip over the block, in spans, filling in
// the sums of each span that closes a sample and clearing the voice's own.
// Returns the DMC's fetches.
uint32_t StepVoicesOverBlock(const SpanBlock& block, BlockSums& out);

}  // namespace brimtone
