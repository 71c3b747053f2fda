#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "sound/render/host_cpu.h"
#include "sound/render/segment_render.h"

// The mix of a segment in one pass over its samples: each group's changes
// added up into its level, triangle and noise attenuated by the DMC's gain,
// the sum clipped and stored in the output format.
namespace brimtone {

struct MixFormat {
  bool stereo;
  bool eightBit;
  // 32-bit host-order values, not clipped: the mix as it is before an output
  // stage that filters and clips it itself.
  bool wide = false;
};

// The bits of one stored value in a format.
inline int BitsOf(MixFormat format) { return format.wide ? 32 : format.eightBit ? 8 : 16; }

// How the DMC's level attenuates triangle and noise over a segment.
enum class Attenuation { kNone, kConstant, kBySample };

inline Attenuation AttenuationOf(const SegmentShares& shares) {
  if (shares.unattenuated) return Attenuation::kNone;
  return shares.gainConstant ? Attenuation::kConstant : Attenuation::kBySample;
}

// Calls mix.template operator()<kStereo, kAttenuation, kBits>() for the
// output format and the segment's attenuation: each mix is built for each.
template <typename Mixer>
uint8_t* MixInMode(const SegmentShares& shares, MixFormat format, Mixer mix) {
  auto attenuated = [&]<bool kStereo, int kBits>() {
    switch (AttenuationOf(shares)) {
      case Attenuation::kNone:
        return mix.template operator()<kStereo, Attenuation::kNone, kBits>();
      case Attenuation::kConstant:
        return mix.template operator()<kStereo, Attenuation::kConstant, kBits>();
      case Attenuation::kBySample:
        break;
    }
    return mix.template operator()<kStereo, Attenuation::kBySample, kBits>();
  };
  auto sized = [&]<bool kStereo>() {
    switch (BitsOf(format)) {
      case 8:
        return attenuated.template operator()<kStereo, 8>();
      case 32:
        return attenuated.template operator()<kStereo, 32>();
      default:
        break;
    }
    return attenuated.template operator()<kStereo, 16>();
  };
  return format.stereo ? sized.template operator()<true>() : sized.template operator()<false>();
}

// Mixes the segment's count samples from its shares and stores them at out;
// returns the end of what was stored. gainTable is the DMC's TriNoiseGain.
// The steps it mixes are left at zero, ready for the next segment.
uint8_t* MixSegment(SegmentShares& shares, int count, const float* gainTable, MixFormat format,
                    uint8_t* out);

// The same in plain C++, sample by sample, on any host.
uint8_t* MixSegmentPortable(SegmentShares& shares, int count, const float* gainTable,
                            MixFormat format, uint8_t* out);

#if defined(__SSE2__)
#define BRIMTONE_MIX_SSE2 1
// The same with SSE2, several samples at a time.
uint8_t* MixSegmentSse2(SegmentShares& shares, int count, const float* gainTable, MixFormat format,
                        uint8_t* out);
#endif

#if BRIMTONE_HAVE_AVX2_PATHS
#define BRIMTONE_MIX_AVX2 1
// The same with AVX2, eight samples at a time, for 16-bit mono, the usual
// format, or its wide form, on a host that has it.
uint8_t* MixSegmentAvx2(SegmentShares& shares, int count, const float* gainTable, uint8_t* out,
                        bool wide = false);
#endif

// One mixed value in the output format: clipped, or whole in the wide one.
template <int kBits>
inline uint8_t* StoreMixed(uint8_t* out, int32_t value) {
  if constexpr (kBits == 32) {
    std::memcpy(out, &value, 4);
    return out + 4;
  }
  const int32_t clipped = std::clamp(value, -32768, 32767);
  if constexpr (kBits == 8) {
    *out = static_cast<uint8_t>((clipped >> 8) ^ 0x80);
    return out + 1;
  } else {
    if constexpr (std::endian::native == std::endian::little) {
      const auto word = static_cast<int16_t>(clipped);
      std::memcpy(out, &word, 2);
    } else {
      out[0] = static_cast<uint8_t>(clipped & 0xFF);
      out[1] = static_cast<uint8_t>((clipped >> 8) & 0xFF);
    }
    return out + 2;
  }
}

namespace mix_detail {

// The running levels of a segment's groups, sample by sample. The sums wrap
// as the vector lanes do.
template <bool kStereo, Attenuation kAttenuation, int kBits>
struct ScalarMix {
  SegmentShares& shares;
  const float* gainTable;
  double constantGain;
  uint32_t triNoise[2] = {0, 0};
  uint32_t rest[2] = {0, 0};

  uint8_t* Sample(int k, uint8_t* out) {
    out = Side(0, shares.triNoise.stepLeft[k], shares.rest.stepLeft[k], k, out);
    if (kStereo) out = Side(1, shares.triNoise.stepRight[k], shares.rest.stepRight[k], k, out);
    return out;
  }

  uint8_t* Side(int side, int32_t& triNoiseStep, int32_t& restStep, int k, uint8_t* out) {
    rest[side] += static_cast<uint32_t>(restStep);
    restStep = 0;
    auto value = static_cast<int32_t>(rest[side]);
    if constexpr (kAttenuation != Attenuation::kNone) {
      triNoise[side] += static_cast<uint32_t>(triNoiseStep);
      triNoiseStep = 0;
      const double gain = kAttenuation == Attenuation::kConstant
                              ? constantGain
                              : static_cast<double>(gainTable[shares.gainIndex[k] & 0x7F]);
      value += static_cast<int32_t>(static_cast<int32_t>(triNoise[side]) * gain);
    }
    return StoreMixed<kBits>(out, value);
  }
};

}  // namespace mix_detail

}  // namespace brimtone
