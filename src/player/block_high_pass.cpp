#include "player/block_high_pass.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "sound/render/host_cpu.h"

namespace brimtone {

void BlockHighPass::Configure(double decay) {
  for (int k = 0; k < kBlockSamples; ++k) {
    decay_[k] = std::llround(std::pow(decay, k + 1) * (int64_t{1} << 20));
    growth_[k] = static_cast<int32_t>(std::llround(std::pow(decay, -k) * (1 << 24)));
  }
  Prime(0);
}

void BlockHighPass::Prime(int32_t input) {
  state_ = 0;
  sum_ = 0;
  lastInput_ = Limited(input);
  position_ = 0;
}

namespace {

// One block at a time: the sums in one pass, whose chain is one add a
// sample, then the samples, independent of one another, in a second; the
// tables in locals, which the stores of the samples cannot alias.
template <bool kUnity>
void PortableBlocks(int64_t& stateOut, int32_t& lastInput, const int64_t* decays,
                    const int32_t* growths, const int32_t* input, int blocks, int32_t gain,
                    uint8_t* out) {
  constexpr int kBlock = BlockHighPass::kBlockSamples;
  int64_t decay[kBlock];
  int32_t growth[kBlock];
  std::copy(decays, decays + kBlock, decay);
  std::copy(growths, growths + kBlock, growth);
  const int32_t unity = 1 << 16;
  int64_t state = stateOut;
  int32_t last = lastInput;
  for (int b = 0; b < blocks; ++b) {
    const int32_t* in = input + kBlock * b;
    int64_t sums[kBlock];
    int64_t sum = 0;
    for (int k = 0; k < kBlock; ++k) {
      const int32_t x = BlockHighPass::Limited(in[k]);
      sum += int64_t{growth[k]} * (x - last);
      last = x;
      sums[k] = sum >> 8;
    }
    int16_t samples[kBlock];
    for (int k = 0; k < kBlock; ++k) {
      samples[k] = BlockHighPass::Sample(decay[k] * (state + sums[k]), kUnity ? unity : gain);
    }
    state = BlockHighPass::State(decay[kBlock - 1] * (state + sums[kBlock - 1]));
    for (int k = 0; k < kBlock; ++k) StoreSample(out + 2 * (kBlock * b + k), samples[k]);
  }
  stateOut = state;
  lastInput = last;
}

}  // namespace

void FilterBlocksPortable(BlockHighPass& filter, const int32_t* input, int blocks, int32_t gain,
                          uint8_t* out) {
  if (gain == (1 << 16)) {
    PortableBlocks<true>(filter.state_, filter.lastInput_, filter.decay_, filter.growth_, input,
                         blocks, gain, out);
  } else {
    PortableBlocks<false>(filter.state_, filter.lastInput_, filter.decay_, filter.growth_, input,
                          blocks, gain, out);
  }
}

void FilterBlocks(BlockHighPass& filter, const int32_t* input, int blocks, int32_t gain,
                  uint8_t* out) {
#if BRIMTONE_HAVE_AVX512_PATHS && BRIMTONE_HAVE_AVX2_PATHS
  if (HostHasAvx512()) {
    FilterBlocksAvx512(filter, input, blocks, gain, out);
    return;
  }
  if (HostHasAvx2()) {
    FilterBlocksAvx2(filter, input, blocks, gain, out);
    return;
  }
#endif
  FilterBlocksPortable(filter, input, blocks, gain, out);
}

}  // namespace brimtone
