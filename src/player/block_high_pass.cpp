#include "player/block_high_pass.h"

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

inline void StoreSample(uint8_t* out, int16_t sample) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &sample, 2);
  } else {
    out[0] = static_cast<uint8_t>(sample & 0xFF);
    out[1] = static_cast<uint8_t>((sample >> 8) & 0xFF);
  }
}

}  // namespace

void FilterBlocksPortable(BlockHighPass& filter, const int32_t* input, int blocks, int32_t gain,
                          uint8_t* out) {
  constexpr int kBlock = BlockHighPass::kBlockSamples;
  int64_t state = filter.state_;
  int32_t last = filter.lastInput_;
  for (int b = 0; b < blocks; ++b) {
    int64_t sum = 0;
    int64_t product = 0;
    for (int k = 0; k < kBlock; ++k) {
      const int32_t x = BlockHighPass::Limited(input[kBlock * b + k]);
      sum += int64_t{filter.growth_[k]} * (x - last);
      last = x;
      product = filter.decay_[k] * (state + (sum >> 8));
      StoreSample(out + 2 * (kBlock * b + k), BlockHighPass::Sample(product, gain));
    }
    state = BlockHighPass::State(product);
  }
  filter.state_ = state;
  filter.lastInput_ = last;
}

void FilterBlocks(BlockHighPass& filter, const int32_t* input, int blocks, int32_t gain,
                  uint8_t* out) {
#if BRIMTONE_HAVE_AVX512_PATHS && BRIMTONE_HAVE_AVX2_PATHS
  if (HostHasAvx512()) {
    FilterBlocksAvx512(filter, input, blocks, gain, out);
    return;
  }
#endif
  FilterBlocksPortable(filter, input, blocks, gain, out);
}

}  // namespace brimtone
