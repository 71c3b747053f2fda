#pragma once

#include <cstdint>

#include "sound/apu/voices.h"
#include "sound/sound_state.h"

// The DMC's output over a span, for any level sink: playing a sample, or
// idle (holding its level, or gliding to a $4011 target when smoothing).
namespace brimtone {

namespace dmc_detail {

inline uint8_t FetchSampleByte(DmcChannel& dmc) {
  const uint8_t* bank = dmc.banks[dmc.currentBank];
  // A slot that was never mapped reads as silence rather than faulting.
  const uint8_t byte = bank ? bank[dmc.currentOffset] : 0;
  if (++dmc.currentOffset == 0x1000) {
    dmc.currentOffset = 0;
    dmc.currentBank = static_cast<uint8_t>((dmc.currentBank + 1) & 7);
  }
  --dmc.bytesLeft;
  return byte;
}

template <typename Sink>
void HoldLevel(const DmcChannel& dmc, uint32_t n, Sink& sink) {
  sink.Hold(dmc.tableLeft[dmc.level], dmc.tableRight[dmc.level], n);
}

// The next bit of the shift byte moves the level by 2, within 0-127; the
// gainIndex follows the level.
inline void ShiftOutBit(uint8_t& level, uint8_t& shiftByte, uint8_t& bitsLeft, uint8_t& gainIndex) {
  if (shiftByte & 1) {
    if (level < 126) level = static_cast<uint8_t>(level + 2);
  } else {
    if (level > 1) level = static_cast<uint8_t>(level - 2);
  }
  --bitsLeft;
  shiftByte = static_cast<uint8_t>(shiftByte >> 1);
  gainIndex = level;
}

// One expiry of a playing DMC's timer: the next bit moves the level, after
// a byte is fetched when the last has run out; or, with no byte left, the
// DMC stops. Returns the bytes fetched (0 or 1); the DMC tells whether it
// still plays.
inline uint32_t ExpireTimer(DmcChannel& dmc) {
  dmc.timer = dmc.ratePeriod;
  uint32_t fetched = 0;
  if (dmc.bitsLeft == 0) {
    if (dmc.bytesLeft == 0) {
      if (!dmc.loop) {
        dmc.active = 0;
        if (dmc.irqEnabled && !sound.consoleDmc) dmc.irqFlag = 1;
        dmc.timer = 0;
        dmc.noJump = 1;
        return 0;
      }
      dmc.bytesLeft = dmc.sampleLength;
      dmc.currentBank = dmc.startBank;
      dmc.currentOffset = dmc.startOffset;
    }
    dmc.shiftByte = FetchSampleByte(dmc);
    fetched = 1;
    // On the console the flag rises as the last byte is fetched, a byte
    // before the sample has played out.
    if (sound.consoleDmc && dmc.bytesLeft == 0 && !dmc.loop && dmc.irqEnabled) dmc.irqFlag = 1;
    dmc.bitsLeft = 8;
  }
  ShiftOutBit(dmc.level, dmc.shiftByte, dmc.bitsLeft, dmc.gainIndex);
  return fetched;
}

// Returns the number of sample bytes fetched.
template <typename Sink>
uint32_t RunPlaying(DmcChannel& dmc, uint32_t n, Sink& sink) {
  uint32_t fetches = 0;
  while (n != 0) {
    const uint32_t c = TimerSlice(dmc.timer, n);
    HoldLevel(dmc, c, sink);
    dmc.timer -= static_cast<int32_t>(c);
    n -= c;
    if (dmc.timer > 0) continue;
    fetches += ExpireTimer(dmc);
    if (!dmc.active) {
      // Stopped: it holds its level for the rest of the span.
      HoldLevel(dmc, n, sink);
      return fetches;
    }
  }
  return fetches;
}

// Glides the level a step every 100 cycles towards its $4011 target, for at
// most n cycles; returns the cycles run, fewer once the target is reached.
template <typename Sink>
uint32_t GlideToTarget(DmcChannel& dmc, uint32_t n, Sink& sink) {
  uint32_t ran = 0;
  while (ran < n) {
    const uint32_t c = TimerSlice(dmc.slewTimer, n - ran);
    HoldLevel(dmc, c, sink);
    dmc.slewTimer -= static_cast<int32_t>(c);
    ran += c;
    if (dmc.slewTimer > 0) continue;
    dmc.slewTimer = 100;
    if (dmc.slewTarget < dmc.level) {
      --dmc.level;
    } else if (dmc.slewTarget > dmc.level) {
      ++dmc.level;
    } else {
      dmc.slewTimer = 0;
      return ran;
    }
    if (dmc.level == dmc.slewTarget) return ran;
  }
  return ran;
}

// Once the target is reached, the glide's timer runs on for the rest of the
// span, and at its next expiry finds nothing left to do and stops.
inline void RunOutGlide(DmcChannel& dmc, uint32_t rest) {
  dmc.slewTimer =
      rest >= static_cast<uint32_t>(dmc.slewTimer) ? 0 : dmc.slewTimer - static_cast<int32_t>(rest);
}

// n cycles of an idle DMC, holding or gliding. Once a glide reaches its
// target, spanRest(ran) tells how many cycles are left from there to the
// end of the span, which is where the timer stops: the next span finds the
// DMC steady.
template <typename Sink, typename SpanRest>
void RunIdle(DmcChannel& dmc, uint32_t n, Sink& sink, SpanRest spanRest) {
  if (DmcIsSteady(dmc)) {
    HoldLevel(dmc, n, sink);
    return;
  }
  const uint32_t ran = GlideToTarget(dmc, n, sink);
  if (DmcIsSteady(dmc)) RunOutGlide(dmc, spanRest(ran));
  HoldLevel(dmc, n - ran, sink);
}

}  // namespace dmc_detail

// Returns the number of sample bytes fetched, whose cycles the CPU loses.
template <typename Sink>
uint32_t RunDmc(DmcChannel& dmc, uint32_t n, Sink& sink) {
  if (dmc.active) return dmc_detail::RunPlaying(dmc, n, sink);
  // The n cycles are one span.
  dmc_detail::RunIdle(dmc, n, sink, [n](uint32_t ran) { return n - ran; });
  return 0;
}

}  // namespace brimtone
