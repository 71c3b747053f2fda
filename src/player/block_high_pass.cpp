/*
 * Splits calls of any length into 16-sample blocks for the high-pass and picks the kernel that
 * filters them. Run first completes a block left open by the previous call, then filters the whole
 * blocks in place, and keeps the remainder in open_ through RunOpen. The kernels carry state_ and
 * lastInput_ from block to block, so input must arrive in stream order, after Configure has filled
 * the tables.
 */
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
    // The entry must fit 32 bits with 24 fractional ones, so a^-15 has to stay below 128: decay
    // must be above about 0.724.
    growth_[k] = static_cast<int32_t>(std::llround(std::pow(decay, -k) * (1 << 24)));
  }
  Prime(0);
}

void BlockHighPass::Prime(int32_t input) {
  state_ = 0;
  // Limited like every later input, so that repeating the same value gives a step of 0.
  lastInput_ = Limited(input);
  filled_ = 0;
}

void BlockHighPass::Run(const int32_t* input, int count, int32_t gain, uint8_t* out) {
  if (count <= 0) return;
  if (filled_ > 0) {
    const int taken = std::min(count, kBlockSamples - filled_);
    std::copy(input, input + taken, open_ + filled_);
    RunOpen(filled_, taken, gain, out);
    input += taken;
    out += 2 * taken;
    count -= taken;
    // Still open means this call's input ran out inside the block.
    if (filled_ > 0) return;
  }
  const int blocks = count / kBlockSamples;
  FilterBlocks(*this, input, blocks, gain, out);
  const int whole = blocks * kBlockSamples;
  if (whole < count) {
    std::copy(input + whole, input + count, open_);
    RunOpen(0, count - whole, gain, out + 2 * whole);
  }
}

void BlockHighPass::RunOpen(int from, int count, int32_t gain, uint8_t* out) {
  const int filled = from + count;
  // The padding lies after the samples copied out, so it cannot alter them. count is at least 1
  // here, so open_[filled - 1] exists.
  std::fill(open_ + filled, open_ + kBlockSamples, open_[filled - 1]);
  const int64_t state = state_;
  const int32_t lastInput = lastInput_;
  uint8_t samples[2 * kBlockSamples];
  FilterBlocks(*this, open_, 1, gain, samples);
  std::memcpy(out, samples + 2 * from, 2 * static_cast<size_t>(count));
  if (filled == kBlockSamples) {
    filled_ = 0;
  } else {
    // Not whole yet: the block is computed again from the same start.
    state_ = state;
    lastInput_ = lastInput;
    filled_ = filled;
  }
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
      // Drops 24 fractional bits to the state's 16; sum itself keeps full precision. With a =
      // 0.99, a step from 0 to 1000 at k = 0 gives 1000 << 16, and the sample comes out as 990.
      sums[k] = sum >> 8;
    }
    int16_t samples[kBlock];
    for (int k = 0; k < kBlock; ++k) {
      samples[k] = BlockHighPass::Sample(decay[k] * (state + sums[k]), kUnity ? unity : gain);
    }
    // Gain is left out of the state, so it may change between calls without disturbing the filter.
    state = BlockHighPass::State(decay[kBlock - 1] * (state + sums[kBlock - 1]));
    for (int k = 0; k < kBlock; ++k) StoreSample(out + 2 * (kBlock * b + k), samples[k]);
  }
  stateOut = state;
  lastInput = last;
}

}  // namespace

void FilterBlocksPortable(BlockHighPass& filter, const int32_t* input, int blocks, int32_t gain,
                          uint8_t* out) {
  BlockHighPass::ByGain(filter, gain,
                        [&](auto unity, int64_t& state, int32_t& last, const int64_t* decays,
                            const int32_t* growths) {
                          PortableBlocks<decltype(unity)::value>(state, last, decays, growths,
                                                                 input, blocks, gain, out);
                        });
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
