#include "sound/level_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "sound/fds/fds.h"
#include "sound/n163/n163.h"
#include "sound/pending_writes.h"
#include "sound/s5b/s5b.h"
#include "sound/s5b/s5b_chip.h"
#include "sound/sound_engine.h"
#include "sound/sound_state.h"
#include "sound/vrc6/vrc6.h"
#include "sound/vrc7/vrc7.h"
#include "sound/vrc7/vrc7_chip.h"

namespace brimtone {

namespace {

// Channels 0-10: squares, triangle, noise, DMC, VRC6 pulses and sawtooth,
// MMC5 squares and PCM.
constexpr uint16_t kFullScale[kChN163First] = {4096, 4096,  4096, 4096, 16384, 4096,
                                               4096, 16384, 4096, 4096, 16384};
constexpr uint16_t kN163FullScale = 8192;
// The levels of the VRC7, the FDS and the 5B follow a survey of recordings
// of consoles and cartridges, which plays a full-volume 2A03 square and
// then the chip's tone, and compares the RMS of the two stretches: the FDS
// square sits +6.9 dB above the 2A03 square, the 5B's volume-12 square
// -2.5 dB below it, the VRC7's pseudo-square (a 2:1 modulator at full
// feedback) +13.4 dB above it. The VRC7's figure depends on the shape of
// the FM core's tone (another core, set to the survey's figure, gives
// +11.0 dB measured the same way): its tone is set to +12.0 dB, inside that
// range, which leaves one channel at full volume some headroom below the
// 16-bit clip. The VRC7's tables are centred on output 0; at this level its
// gain exceeds the 16-bit range, and its entries are clamped instead.
constexpr uint16_t kVrc7FullScale = 35760;
// The FDS's full-scale wave at full volume.
constexpr uint16_t kFdsFullScale = 9213;
// The 5B's output is unipolar: a channel at level 31 swings from 0 to its
// gain.
constexpr uint16_t kS5bFullScale = 17314;

// The master volume, with the channel's scale, is applied in double
// precision; a product beyond the 32-bit range is held at its top instead of
// wrapping.
int32_t ScaleByMaster(int32_t gain, float channelScale) {
  const double scaled = std::trunc(gain * static_cast<double>(sound.MasterVolume) *
                                   static_cast<double>(channelScale));
  const double top = static_cast<double>(INT32_MAX);
  const int32_t whole = static_cast<int32_t>(std::clamp(scaled, -top, top));
  return whole / 255;
}

// The tables hold signed 16-bit levels: a larger gain is clamped so that the
// loudest entries stay at the extremes instead of wrapping to the other sign.
int16_t TableGain(int32_t gain) { return static_cast<int16_t>(std::clamp(gain, -32767, 32767)); }

// The tables of a chip's count voices on the mixing channels from first on
// whose bits are set: build(voice, gainLeft, gainRight), each from its
// channel's gain at fullScale, held to 16 bits unless the builder takes the
// whole gain (kWide) and holds its entries itself.
template <bool kWide = false, typename Build>
void RebuildChipTables(uint32_t bits, int first, int count, uint16_t fullScale, Build build) {
  for (int voice = 0; voice < count; ++voice) {
    if (!(bits & (1u << (first + voice)))) continue;
    int32_t left = 0;
    int32_t right = 0;
    ChannelGain(first + voice, fullScale, left, right);
    if constexpr (kWide) {
      build(voice, left, right);
    } else {
      build(voice, TableGain(left), TableGain(right));
    }
  }
}

}  // namespace

void ChannelGain(int channel, uint16_t fullScale, int32_t& left, int32_t& right) {
  left = right = 0;
  if (channel < 0 || channel >= kMixChannelCount) return;
  left = right = sound.ChannelVolume[channel] * fullScale;
  if (sound.channelCount == 2) {
    // -128 has no mirror image on the right; it counts as fully left.
    const int32_t pan = std::max<int32_t>(sound.ChannelPan[channel], -127);
    if (pan < 0) right = (pan + 127) * right / 127;
    if (pan > 0) left = (127 - pan) * left / 127;
  }
  left = ScaleByMaster(left, sound.ChannelScale[channel]);
  right = ScaleByMaster(right, sound.ChannelScale[channel]);
}

void BuildLinearTables(int16_t* left, int16_t* right, int entries, int16_t gainLeft,
                       int16_t gainRight) {
  const int divisor = entries - 1;
  for (int i = 0; i < entries; ++i) {
    left[i] = static_cast<int16_t>(i * gainLeft / divisor);
    right[i] = static_cast<int16_t>(i * gainRight / divisor);
  }
}

void BuildCentredTables(int16_t* left, int16_t* right, int entries, int32_t gainLeft,
                        int32_t gainRight) {
  const int centre = entries / 2;
  auto entry = [&](int i, int32_t gain) {
    const int64_t level = int64_t{i - centre} * gain / entries;
    return static_cast<int16_t>(std::clamp<int64_t>(level, -32767, 32767));
  };
  for (int i = 0; i < entries; ++i) {
    left[i] = entry(i, gainLeft);
    right[i] = entry(i, gainRight);
  }
}

void BuildTriangleTables(int16_t* left, int16_t* right, int16_t gainLeft, int16_t gainRight,
                         bool symmetric) {
  // Levels in eighths of the gain; truncation toward zero keeps the two
  // halves mirror images.
  static constexpr int8_t kStepped[32] = {0,  1,  2,  3,  4,  5,  6,  7,  7,  6,  5,
                                          4,  3,  2,  1,  0,  -1, -2, -3, -4, -5, -6,
                                          -7, -8, -8, -7, -6, -5, -4, -3, -2, -1};
  static constexpr int8_t kSymmetric[32] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  7,  6,
                                            5,  4,  3,  2,  1,  0,  -1, -2, -3, -4, -5,
                                            -6, -7, -8, -7, -6, -5, -4, -3, -2, -1};
  const int8_t* units = symmetric ? kSymmetric : kStepped;
  for (int i = 0; i < 32; ++i) {
    left[i] = static_cast<int16_t>(units[i] * gainLeft / 8);
    right[i] = static_cast<int16_t>(units[i] * gainRight / 8);
  }
}

void SoundRebuildTables(int mask) {
  FlushPendingWrites();
  const uint32_t bits = static_cast<uint32_t>(mask);
  for (int channel = 0; channel < kChN163First; ++channel) {
    if (!(bits & (1u << channel))) continue;
    int32_t left = 0;
    int32_t right = 0;
    ChannelGain(channel, kFullScale[channel], left, right);
    const int16_t gl = TableGain(left);
    const int16_t gr = TableGain(right);
    switch (channel) {
      case kChSquare1:
        BuildLinearTables(sound.square1.tableLeft, sound.square1.tableRight, 16, gl, gr);
        break;
      case kChSquare2:
        BuildLinearTables(sound.square2.tableLeft, sound.square2.tableRight, 16, gl, gr);
        break;
      case kChTriangle:
        BuildTriangleTables(sound.triangle.tableLeft, sound.triangle.tableRight, gl, gr,
                            sound.TriangleSymmetric != 0);
        break;
      case kChNoise:
        BuildLinearTables(sound.noise.tableLeft, sound.noise.tableRight, 16, gl, gr);
        break;
      case kChDmc:
        BuildCentredTables(sound.dmc.tableLeft, sound.dmc.tableRight, 128, gl, gr);
        break;
      case kChMmc5Square1:
        BuildLinearTables(sound.mmc5Square1.tableLeft, sound.mmc5Square1.tableRight, 16, gl, gr);
        break;
      case kChMmc5Square2:
        BuildLinearTables(sound.mmc5Square2.tableLeft, sound.mmc5Square2.tableRight, 16, gl, gr);
        break;
      case kChMmc5Pcm:
        BuildCentredTables(sound.mmc5Pcm.tableLeft, sound.mmc5Pcm.tableRight, 256, gl, gr);
        break;
      default:  // VRC6 pulse 1, pulse 2, sawtooth
        BuildVrc6Tables(channel, gl, gr);
        break;
    }
  }
  RebuildChipTables(bits, kChN163First, 8, kN163FullScale, BuildN163Tables);
  RebuildChipTables<true>(bits, kChVrc7First, kVrc7Channels, kVrc7FullScale, BuildVrc7Tables);
  RebuildChipTables(bits, kChFds, 1, kFdsFullScale,
                    [](int, int16_t left, int16_t right) { BuildFdsTables(left, right); });
  RebuildChipTables(bits, kChS5bFirst, kS5bChannels, kS5bFullScale, BuildS5bTables);
}

}  // namespace brimtone
