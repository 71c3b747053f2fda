#pragma once

#include <cstdint>

#include "sound/s5b/s5b_chip.h"

namespace brimtone {

namespace s5b_detail {

inline constexpr uint32_t kNever = UINT32_MAX;

// Ticks until a generator acts that can change what a channel sounds: the
// tones of the channels that use them, the noise if one uses it, the
// envelope if one follows it while it moves. A channel whose level is
// silent and stays so hears none of them. kNever when nothing can change.
inline uint32_t TicksToChange(const S5bChip& chip) {
  uint32_t ticks = kNever;
  bool envelopeHeard = false;
  bool noiseHeard = false;
  const uint8_t mixer = chip.regs[7];
  for (int c = 0; c < kS5bChannels; ++c) {
    const uint8_t volume = chip.regs[8 + c];
    if (volume & kS5bVolumeFromEnvelope) {
      if (!chip.envelopeHolding) {
        envelopeHeard = true;
      } else if (chip.envelopeLevel < 2) {
        continue;
      }
    } else if ((volume & 0x0F) == 0) {
      continue;
    }
    if ((mixer & (1 << c)) == 0) {
      const uint32_t t = S5bTicksToAction(chip.toneCount[c], S5bTonePeriod(chip, c));
      if (t < ticks) ticks = t;
    }
    if ((mixer & (8 << c)) == 0) noiseHeard = true;
  }
  if (envelopeHeard) {
    const uint32_t t = S5bTicksToAction(chip.envelopeCount, S5bEnvelopePeriod(chip));
    if (t < ticks) ticks = t;
  }
  if (noiseHeard) {
    const uint32_t counts = S5bTicksToAction(chip.noiseCount, S5bNoisePeriod(chip));
    const uint32_t t = (2u - chip.noiseHalf) + 2 * (counts - 1);
    if (t < ticks) ticks = t;
  }
  return ticks;
}

}  // namespace s5b_detail

// Moves the chip through n cycles and hands each channel's stretches of one
// level to its sink, sinks[c]->Hold(left, right, cycles), a stretch ending
// only where the channel's level changes or the n cycles end. The chip is
// moved from one change to the next; the generators no channel hears in
// between are counted on in one step.
template <typename Sink>
void RunS5b(S5bChip& chip, uint32_t n, Sink* const* sinks) {
  int32_t left[kS5bChannels];
  int32_t right[kS5bChannels];
  uint32_t held[kS5bChannels] = {};
  const auto levels = [&](int c, int32_t& l, int32_t& r) {
    if (!S5bGateOpen(chip, c)) {
      l = r = 0;
      return;
    }
    const uint8_t level = S5bLevel(chip, c);
    l = chip.voice[c].tableLeft[level];
    r = chip.voice[c].tableRight[level];
  };
  for (int c = 0; c < kS5bChannels; ++c) levels(c, left[c], right[c]);
  while (n != 0) {
    const uint32_t toTick = chip.tickCountdown;
    const uint32_t ticks = s5b_detail::TicksToChange(chip);
    const uint64_t toChange =
        ticks == s5b_detail::kNever ? UINT64_MAX : toTick + uint64_t{kS5bTickCycles} * (ticks - 1);
    if (toChange > n) {
      for (int c = 0; c < kS5bChannels; ++c) held[c] += n;
      if (n >= toTick) {
        const uint32_t past = n - toTick;
        S5bTick(chip, 1 + past / kS5bTickCycles);
        chip.tickCountdown = static_cast<uint8_t>(kS5bTickCycles - past % kS5bTickCycles);
      } else {
        chip.tickCountdown = static_cast<uint8_t>(toTick - n);
      }
      break;
    }
    const auto cycles = static_cast<uint32_t>(toChange);
    n -= cycles;
    S5bTick(chip, ticks);
    chip.tickCountdown = kS5bTickCycles;
    for (int c = 0; c < kS5bChannels; ++c) {
      held[c] += cycles;
      int32_t l;
      int32_t r;
      levels(c, l, r);
      if (l != left[c] || r != right[c]) {
        sinks[c]->Hold(left[c], right[c], held[c]);
        held[c] = 0;
        left[c] = l;
        right[c] = r;
      }
    }
  }
  for (int c = 0; c < kS5bChannels; ++c) {
    if (held[c] != 0) sinks[c]->Hold(left[c], right[c], held[c]);
  }
}

}  // namespace brimtone
