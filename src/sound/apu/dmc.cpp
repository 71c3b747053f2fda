/*
 * Applies register writes and the enable bit to the DMC's state, which RunDmc then plays from.
 * Writes to the sample's start and length are only stored: they reach playback when a sample
 * starts or loops. The gain table for the triangle and noise is also built here.
 */
#include "sound/apu/dmc_run.h"
#include "sound/apu/voice_tables.h"
#include "sound/apu/voices.h"

namespace brimtone {

namespace {

void DirectLoad(DmcChannel& dmc, uint8_t value) {
  const uint8_t d = value & 0x7F;
  dmc.gainIndex = d;
  // Without smoothing the level jumps at once; otherwise only the target moves and the idle render
  // glides towards it. Gliding from 20 to 40, a write of 60 first sets the level to 40. After a
  // stop noJump holds that jump back once, because the sample has moved the level away from the
  // old target.
  if (!dmc.DmcSmoothing || sound.consoleDmc) {
    dmc.level = d;
    return;
  }
  // A new target first completes the glide in progress, so that glides never
  // pile up behind each other.
  if (d != dmc.level && d != dmc.slewTarget && !dmc.noJump) dmc.level = dmc.slewTarget;
  dmc.slewTarget = d;
  dmc.noJump = 0;
}

}  // namespace

void WriteDmcRegister(DmcChannel& dmc, uint16_t address, uint8_t value, uint8_t rateRow) {
  switch (address) {
    case 0x4010:
      dmc.irqEnabled = value & 0x80;
      dmc.loop = value & 0x40;
      if (!(value & 0x80)) dmc.irqFlag = 0;
      // The running countdown is left alone; the new period is loaded at the next timer expiry.
      dmc.ratePeriod = DmcRateTable[(rateRow ? 16 : 0) + (value & 15)];
      break;
    case 0x4011:
      DirectLoad(dmc, value);
      break;
    case 0x4012:
      // Banks are 4 KB slots and bank 4 is the one at $C000: 0xC1 gives bank 7, offset 64, which
      // is $F040.
      dmc.startBank = static_cast<uint8_t>(4 + (value >> 6));
      dmc.startOffset = static_cast<uint16_t>((value & 0x3F) * 64);
      break;
    case 0x4013:
      dmc.sampleLength = static_cast<uint16_t>(value * 16 + 1);
      break;
    default:
      break;
  }
}

void StartOrStopDmc(DmcChannel& dmc, uint8_t enable) {
  if (!enable) {
    // The level stays where the sample left it.
    dmc.noJump = 1;
    dmc.active = 0;
    return;
  }
  if (sound.consoleDmc && dmc.active && dmc.bytesLeft == 0) {
    // Its last byte is still playing: as on the console, the sample starts
    // again with the fetch after it.
    dmc.bytesLeft = dmc.sampleLength;
    dmc.currentOffset = dmc.startOffset;
    dmc.currentBank = dmc.startBank;
    return;
  }
  // A sample already playing is not restarted. Outside console mode a length of 1, from a $4013
  // value of 0, does not start at all.
  if (dmc.active || (dmc.sampleLength <= 1 && !sound.consoleDmc)) return;
  dmc.bytesLeft = dmc.sampleLength;
  dmc.currentOffset = dmc.startOffset;
  dmc.currentBank = dmc.startBank;
  // With no bits left, the first timer expiry fetches a byte before it moves the level.
  dmc.bitsLeft = 0;
  dmc.timer = 0;
  dmc.active = 1;
}

uint32_t RenderDmc(DmcChannel& dmc, uint32_t n) {
  SumSink sink = SumsOf(dmc);
  return RunDmc(dmc, n, sink);
}

// Fills 128 entries, 16 listed and 112 from the runs, so gain must have room for them all.
void BuildTriNoiseGain(float* gain) {
  static constexpr float kFirst[16] = {1.0f,       1.0f,        0.875f,      0.869375f,
                                       0.86375f,   0.858125f,   0.8525f,     0.846875f,
                                       0.84125f,   0.83101565f, 0.82078123f, 0.8105469f,
                                       0.8003125f, 0.7900781f,  0.77984375f, 0.76960933f};
  struct Run {
    int count;
    float start;
    float step;  // signed: the first run rises, the others fall
  };
  static constexpr Run kRuns[4] = {{16, 0.759375f, 0.00087890774f},
                                   {32, 0.7734375f, -0.0022558589f},
                                   {32, 0.70125f, -0.0013118442f},
                                   {32, 0.659271f, -0.0028746454f}};
  int index = 0;
  for (float value : kFirst) gain[index++] = value;
  for (const Run& run : kRuns) {
    for (int k = 0; k < run.count; ++k) {
      // Each entry is computed from its run's start, so rounding does not build up: entry 17 is
      // 0.759375 + 1 * 0.00087890774, about 0.760254.
      gain[index++] =
          static_cast<float>(static_cast<double>(run.start) + k * static_cast<double>(run.step));
    }
  }
}

}  // namespace brimtone
