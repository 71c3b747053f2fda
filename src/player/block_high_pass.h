#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace brimtone {

// A 16-bit sample as the output formats hold it, little-endian.
inline void StoreSample(uint8_t* out, int16_t sample) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &sample, 2);
  } else {
    out[0] = static_cast<uint8_t>(sample & 0xFF);
    out[1] = static_cast<uint8_t>((sample >> 8) & 0xFF);
  }
}

// A first-order high-pass, y[n] = a (y[n-1] + x[n] - x[n-1]), computed in
// blocks of kBlockSamples so that one multiply carries the state from block
// to block. Within a block every output comes from the state at the block's
// start and the inputs so far:
//   y[k] = a^(k+1) (y[-1] + sum over j <= k of a^-j (x[j] - x[j-1])),
// so the samples of a block are independent of one another and SIMD lanes
// compute them side by side. The sums are exact integers and each output is
// one product, so every path gives the same values. The state is that
// product truncated toward zero: a held input shrinks it by at least one
// unit a block, and it settles at exactly 0.
//
// Integer arithmetic alone: the state holds the mix with 16 fractional
// bits, a^(k+1) has 20, a^-j has 24.
class BlockHighPass {
 public:
  static constexpr int kBlockSamples = 16;
  // The mix is held within +-2^19, sixteen times the 16-bit range, so that
  // no product leaves 64 bits.
  static constexpr int32_t kInputLimit = 1 << 19;

  // decay = a, the pole's decay per sample.
  void Configure(double decay);
  // The next input is taken as the past: the output for it is 0.
  void Prime(int32_t input);
  // count inputs in, count 16-bit samples out, scaled by the Q16 gain.
  // Every block goes through the SIMD lanes, the one a call leaves open
  // too: its missing inputs are held at the last one given, and it is
  // computed again from its start once the next call brings them.
  void Run(const int32_t* input, int count, int32_t gain, uint8_t* out);

  // The steps every path shares.
  static int32_t Limited(int32_t input) { return std::clamp(input, -kInputLimit, kInputLimit); }
  // The state from a product, truncated toward zero.
  static int64_t State(int64_t product) {
    return (product + ((product >> 63) & ((int64_t{1} << 20) - 1))) >> 20;
  }
  // A product as a sample: at unity gain rounded from the product itself,
  // otherwise from the state times the gain.
  static int16_t Sample(int64_t product, int32_t gain) {
    const int64_t whole = gain == (1 << 16) ? (product + (int64_t{1} << 35)) >> 36
                                            : (State(product) * gain + (int64_t{1} << 31)) >> 32;
    return static_cast<int16_t>(std::clamp<int64_t>(whole, -32768, 32767));
  }

 private:
  // Calls kernel(unity, state, lastInput, decays, growths), unity a
  // std::bool_constant saying whether the gain is 1, so that each path
  // compiles that case apart.
  template <typename Kernel>
  static void ByGain(BlockHighPass& filter, int32_t gain, Kernel kernel) {
    if (gain == (1 << 16)) {
      kernel(std::true_type{}, filter.state_, filter.lastInput_, filter.decay_, filter.growth_);
    } else {
      kernel(std::false_type{}, filter.state_, filter.lastInput_, filter.decay_, filter.growth_);
    }
  }

  friend void FilterBlocksPortable(BlockHighPass&, const int32_t*, int, int32_t, uint8_t*);
  friend void FilterBlocksAvx2(BlockHighPass&, const int32_t*, int, int32_t, uint8_t*);
  friend void FilterBlocksAvx512(BlockHighPass&, const int32_t*, int, int32_t, uint8_t*);

  // The open block's samples from its sample from, count of them.
  void RunOpen(int from, int count, int32_t gain, uint8_t* out);

  int64_t decay_[kBlockSamples] = {};   // a^(k+1)
  int32_t growth_[kBlockSamples] = {};  // a^-k
  int64_t state_ = 0;                   // the output before the block
  int32_t lastInput_ = 0;               // the input before the block
  int32_t open_[kBlockSamples] = {};    // the open block's inputs
  int filled_ = 0;                      // how many of them calls gave
};

// Whole blocks of a mono input, no block being open, each output stored as a
// 16-bit little-endian sample. The AVX-512 or AVX2 path, where the host has
// it, gives the same bytes as the portable one.
void FilterBlocks(BlockHighPass& filter, const int32_t* input, int blocks, int32_t gain,
                  uint8_t* out);
void FilterBlocksPortable(BlockHighPass& filter, const int32_t* input, int blocks, int32_t gain,
                          uint8_t* out);
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define BRIMTONE_HAVE_AVX512_PATHS 1
void FilterBlocksAvx512(BlockHighPass& filter, const int32_t* input, int blocks, int32_t gain,
                        uint8_t* out);
void FilterBlocksAvx2(BlockHighPass& filter, const int32_t* input, int blocks, int32_t gain,
                      uint8_t* out);
#endif

}  // namespace brimtone
