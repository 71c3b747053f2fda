#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

#include "sound/render/level_sink.h"
#include "sound/s5b/s5b_chip.h"

namespace brimtone {

namespace s5b_detail {

inline constexpr uint32_t kNever = UINT32_MAX;

// Ticks until a generator acts that can change what channel c sounds: its
// tone if it uses it, the noise if it uses it, the envelope if it follows
// it while it moves. A channel whose level is silent and stays so hears none
// of them, until a write. kNever when nothing can change.
inline uint32_t TicksToChangeOf(const S5bChip& chip, int c) {
  const uint8_t volume = chip.regs[8 + c];
  const uint8_t mixer = chip.regs[7];
  uint32_t ticks = kNever;
  if (volume & kS5bVolumeFromEnvelope) {
    if (!chip.envelopeHolding) {
      ticks = S5bTicksToAction(chip.envelopeCount, S5bEnvelopePeriod(chip));
    } else if (chip.envelopeLevel < 2) {
      return kNever;
    }
  } else if ((volume & 0x0F) == 0) {
    return kNever;
  }
  if ((mixer & (1 << c)) == 0) {
    ticks = std::min(ticks, S5bTicksToAction(chip.toneCount[c], S5bTonePeriod(chip, c)));
  }
  if ((mixer & (8 << c)) == 0) {
    const uint32_t counts = S5bTicksToAction(chip.noiseCount, S5bNoisePeriod(chip));
    ticks = std::min(ticks, (2u - chip.noiseHalf) + 2 * (counts - 1));
  }
  return ticks;
}

// Cycles to the change ticks away, or past every count for kNever.
inline uint64_t CyclesToChange(const S5bChip& chip, uint32_t ticks) {
  return ticks == kNever ? UINT64_MAX : chip.tickCountdown + uint64_t{kS5bTickCycles} * (ticks - 1);
}

// The ticks that fall in the next n cycles.
inline uint32_t TicksIn(const S5bChip& chip, uint32_t n) {
  return n < chip.tickCountdown ? 0 : 1 + (n - chip.tickCountdown) / kS5bTickCycles;
}

// n cycles in which no tick changes what is heard.
inline void Pass(S5bChip& chip, uint32_t n, bool noiseHeard, unsigned parts) {
  const uint32_t toTick = chip.tickCountdown;
  if (n < toTick) {
    chip.tickCountdown = static_cast<uint8_t>(toTick - n);
    return;
  }
  const uint32_t past = n - toTick;
  S5bTick(chip, 1 + past / kS5bTickCycles, noiseHeard, parts);
  chip.tickCountdown = static_cast<uint8_t>(kS5bTickCycles - past % kS5bTickCycles);
}

// To the change ticks away.
inline void Reach(S5bChip& chip, uint32_t ticks, bool noiseHeard, unsigned parts) {
  S5bTick(chip, ticks, noiseHeard, parts);
  chip.tickCountdown = kS5bTickCycles;
}

// Only a write makes the noise heard: the shifts owed while it was not are
// made at the first run after it. Returns whether it is heard.
inline bool PayNoiseIfHeard(S5bChip& chip) {
  const bool heard = S5bNoiseHeard(chip);
  if (heard && chip.noiseOwed != 0) S5bPayNoise(chip);
  return heard;
}

// For channel c sounding its tone alone at the level of an envelope that is
// not holding: what TicksToChangeOf, CyclesToChange and then Pass (returning
// true) or Reach do with the tone's and the envelope's parts, the count of the
// one acting first made 0 and the other's moved on. segment_render_test's
// random 5B writes compare it with the plain span-by-span loop.
inline bool ReachToneOrEnvelope(S5bChip& chip, int c, uint32_t limit, uint32_t& held) {
  const uint32_t tonePeriod = S5bTonePeriod(chip, c);
  const uint32_t envelopePeriod = S5bEnvelopePeriod(chip);
  const uint32_t toTone = S5bTicksToAction(chip.toneCount[c], tonePeriod);
  const uint32_t toEnvelope = S5bTicksToAction(chip.envelopeCount, envelopePeriod);
  const uint32_t toAct = std::min(toTone, toEnvelope);
  const uint64_t toChange = CyclesToChange(chip, toAct);
  if (toChange > limit - held) {
    Pass(chip, limit - held, false, (1u << c) | kS5bEnvelopePart);
    return true;
  }
  held += static_cast<uint32_t>(toChange);
  chip.tickCountdown = kS5bTickCycles;
  if (toAct == toTone) {
    chip.toneCount[c] = 0;
    chip.toneOut[c] ^= 1;
  } else {
    chip.toneCount[c] = static_cast<uint16_t>(chip.toneCount[c] + toAct);
  }
  if (toAct == toEnvelope) {
    chip.envelopeCount = 0;
    S5bStepEnvelope(chip, 1);
  } else {
    chip.envelopeCount = static_cast<uint16_t>(chip.envelopeCount + toAct);
  }
  return false;
}

inline void Levels(const S5bChip& chip, int c, int32_t& left, int32_t& right) {
  if (!S5bGateOpen(chip, c)) {
    left = right = 0;
    return;
  }
  const uint8_t level = S5bLevel(chip, c);
  left = chip.voice[c].tableLeft[level];
  right = chip.voice[c].tableRight[level];
}

}  // namespace s5b_detail

// Moves the chip through n cycles and hands each channel's stretches of one
// level to its sink, sinks[c]->Hold(left, right, cycles), a stretch ending
// only where the channel's level changes or the n cycles end. The chip is
// moved from one change to the next; the generators no channel hears in
// between are counted on in one step.
template <typename Sink>
void RunS5b(S5bChip& chip, uint32_t n, Sink* const* sinks) {
  using namespace s5b_detail;
  int32_t left[kS5bChannels];
  int32_t right[kS5bChannels];
  uint32_t held[kS5bChannels] = {};
  const bool noiseHeard = PayNoiseIfHeard(chip);
  for (int c = 0; c < kS5bChannels; ++c) Levels(chip, c, left[c], right[c]);
  while (n != 0) {
    uint32_t ticks = kNever;
    for (int c = 0; c < kS5bChannels; ++c) ticks = std::min(ticks, TicksToChangeOf(chip, c));
    const uint64_t toChange = CyclesToChange(chip, ticks);
    if (toChange > n) {
      for (int c = 0; c < kS5bChannels; ++c) held[c] += n;
      Pass(chip, n, noiseHeard, kS5bAllParts);
      break;
    }
    const auto cycles = static_cast<uint32_t>(toChange);
    n -= cycles;
    Reach(chip, ticks, noiseHeard, kS5bAllParts);
    for (int c = 0; c < kS5bChannels; ++c) {
      held[c] += cycles;
      int32_t l;
      int32_t r;
      Levels(chip, c, l, r);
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

// The same for channel c alone: the chip moves as in RunS5b, from one
// change of c's level to the next, and only c's stretches go to the sink;
// the generators c does not hear are counted on once, at the end. A plain
// square (tone alone at a fixed volume) changes every 16 x period cycles,
// and a sink that takes such changes one by one gets them so. Only the parts
// in keep are counted on besides c's own: the other channels' tones are
// moved by their own runs, as nothing of c's reads them.
template <typename Sink>
void RunS5bChannel(S5bChip& chip, int c, uint32_t n, Sink& sink, unsigned keep) {
  using namespace s5b_detail;
  if (n == 0) return;
  const bool noiseHeard = PayNoiseIfHeard(chip);
  if constexpr (Sink::kWalksSpaced) {
    const uint8_t volume = chip.regs[8 + c];
    const uint8_t gate = static_cast<uint8_t>(chip.regs[7] & (9 << c));
    const uint32_t period = S5bTonePeriod(chip, c);
    const int16_t* const tableLeft = chip.voice[c].tableLeft;
    const int16_t* const tableRight = chip.voice[c].tableRight;
    // The tone alone as a square between 0 and high over the next cycles.
    const auto walkSquare = [&](int32_t high, uint32_t cycles, unsigned parts) {
      struct {
        int32_t next;  // the level after the next change
        uint32_t spacing;
        uint32_t Cross(int32_t& now) {
          std::swap(now, next);
          return spacing;
        }
      } schedule{chip.toneOut[c] ? 0 : high, kS5bTickCycles * period};
      auto toChange =
          static_cast<uint32_t>(CyclesToChange(chip, S5bTicksToAction(chip.toneCount[c], period)));
      sink.WalkSpaced(cycles, chip.toneOut[c] ? high : 0, toChange, schedule);
      Pass(chip, cycles, noiseHeard, parts);
    };
    if (gate == (8 << c) && sink.TakesSpaced(kS5bTickCycles * period)) {
      const uint8_t level = S5bLevel(chip, c);
      if ((volume & kS5bVolumeFromEnvelope) == 0 && level != 0 &&
          tableLeft[level] == tableRight[level]) {
        walkSquare(tableLeft[level], n, keep | (1u << c));
        return;
      }
      // Following a moving envelope, the tone is a square at the envelope's
      // level from one step of it to the next, the same stretches as the
      // general walk below gives, only cut also where a step falls while
      // the tone is low. segment_render_test's random 5B writes compare the
      // two with the plain span-by-span loop. The parts it does not hear
      // are counted on once, over all the steps.
      if (volume & kS5bVolumeFromEnvelope) {
        const unsigned own = (1u << c) | kS5bEnvelopePart;
        const uint32_t ticks = TicksIn(chip, n);
        while (n != 0 && !chip.envelopeHolding &&
               tableLeft[chip.envelopeLevel] == tableRight[chip.envelopeLevel]) {
          const uint64_t toStep =
              CyclesToChange(chip, S5bTicksToAction(chip.envelopeCount, S5bEnvelopePeriod(chip)));
          const auto cycles = static_cast<uint32_t>(std::min<uint64_t>(n, toStep));
          walkSquare(tableLeft[chip.envelopeLevel], cycles, own);
          n -= cycles;
        }
        // The ticks in the cycles walked: those in all of them less those
        // in the rest, which start where the walk left the divider.
        const uint32_t walked = ticks - TicksIn(chip, n);
        if (walked != 0 && (keep & ~own) != 0) S5bTick(chip, walked, noiseHeard, keep & ~own);
        if (n == 0) return;
      }
    }
  }
  unsigned own = 1u << c;
  if ((chip.regs[7] & (8 << c)) == 0) own |= kS5bNoisePart;
  if (chip.regs[8 + c] & kS5bVolumeFromEnvelope) own |= kS5bEnvelopePart;
  // A tone without the noise following a moving envelope changes only where
  // the tone or the envelope acts, and no count is past its period after the
  // first change: those changes are found and reached in place.
  const bool toneAndEnvelope = own == ((1u << c) | kS5bEnvelopePart);
  const uint32_t ticks = TicksIn(chip, n);
  HoldStretches(sink, n, [&](int32_t& left, int32_t& right, uint32_t limit) {
    Levels(chip, c, left, right);
    uint32_t held = 0;
    for (;;) {
      if (toneAndEnvelope && !chip.envelopeHolding) {
        if (ReachToneOrEnvelope(chip, c, limit, held)) return limit;
      } else {
        const uint32_t toAct = TicksToChangeOf(chip, c);
        const uint64_t toChange = CyclesToChange(chip, toAct);
        if (toChange > limit - held) {
          Pass(chip, limit - held, noiseHeard, own);
          return limit;
        }
        held += static_cast<uint32_t>(toChange);
        Reach(chip, toAct, noiseHeard, own);
      }
      int32_t l;
      int32_t r;
      Levels(chip, c, l, r);
      if (l != left || r != right || held == limit) return held;
    }
  });
  if (ticks != 0 && (keep & ~own) != 0) S5bTick(chip, ticks, noiseHeard, keep & ~own);
}

}  // namespace brimtone
