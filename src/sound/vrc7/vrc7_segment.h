#pragma once

#include <cstdint>

#include "sound/vrc7/vrc7_chip.h"
#include "sound/vrc7/vrc7_voices.h"

namespace brimtone {

// The VRC7 through a segment: the chip's samples are computed a batch at a
// time, each after the writes that come before it (a write on a chip
// sample's own cycle comes after it, as in the span loop), and each of the
// six voices hands its batch to its walker as stretches of one level from
// one chip sample to the next, or longer where a level holds. applyBefore(offset) applies
// the chip's writes before that cycle of the segment, and applyBefore(length)
// all that are left.
template <typename Walker, typename ApplyBefore>
void WalkVrc7Segment(uint32_t length, Walker* const (&walkers)[kVrc7Channels],
                     ApplyBefore applyBefore) {
  constexpr int kBatch = 64;
  Vrc7Chip& chip = vrc7Voices.chip;
  // Each channel's output from pos on, then after each sample of the batch.
  int16_t outputs[kVrc7Channels][kBatch + 1];
  uint32_t at[kBatch];  // the cycle of each sample
  for (int k = 0; k < kVrc7Channels; ++k) outputs[k][0] = chip.channel[k].output;
  uint32_t tick = chip.cyclesToTick;  // the next chip sample's cycle
  uint32_t pos = 0;                   // where the walkers stand
  for (;;) {
    // A chip at rest, all six levels at output 0, only counts its samples
    // until a write keys a channel; the walkers' first stretch then covers
    // the rest as well.
    bool quiet = true;
    for (int k = 0; k < kVrc7Channels; ++k) quiet &= outputs[k][0] == 0;
    if (quiet && Vrc7AtRest(chip)) {
      for (; tick <= length; tick += Vrc7NextTickCycles(vrc7Voices)) {
        const uint32_t written = vrc7Voices.writes;
        applyBefore(tick);
        if (vrc7Voices.writes != written && !Vrc7AtRest(chip)) break;
        Vrc7CountSample(chip);
      }
    }
    int n = 0;
    bool changes[kVrc7Channels] = {};  // whether the channel leaves its held level
    for (; n < kBatch && tick <= length; ++n, tick += Vrc7NextTickCycles(vrc7Voices)) {
      at[n] = tick;
      applyBefore(tick);
      Vrc7Tick(chip);
      for (int k = 0; k < kVrc7Channels; ++k) {
        outputs[k][n + 1] = chip.channel[k].output;
        changes[k] |= outputs[k][n + 1] != outputs[k][0];
      }
    }
    // A full batch ends at its last sample, whose level the next one takes
    // on; the last batch runs to the segment's end.
    const bool last = n < kBatch;
    const int levels = last ? n : n - 1;
    const uint32_t to = last ? length : at[n - 1];
    for (int k = 0; k < kVrc7Channels; ++k) {
      const Vrc7Voice& voice = vrc7Voices.voice[k];
      const int16_t* const output = outputs[k];
      if (!changes[k]) {
        walkers[k]->Hold(voice.tableLeft[output[0] + kVrc7LevelCentre],
                         voice.tableRight[output[0] + kVrc7LevelCentre], to - pos);
        continue;
      }
      // Stretch i runs from sample i - 1 (pos for i = 0) to sample i.
      int i = 0;
      uint32_t from = pos;
      walkers[k]->Stretches(to - pos, [&](int32_t& left, int32_t& right, uint32_t limit) {
        const int16_t out = output[i];
        // Samples of the same level are one stretch.
        do {
          ++i;
        } while (i <= levels && output[i] == out);
        const uint32_t end = i <= levels ? at[i - 1] : to;
        uint32_t cycles = end - from;
        if (cycles > limit) cycles = limit;
        from += cycles;
        left = voice.tableLeft[out + kVrc7LevelCentre];
        right = voice.tableRight[out + kVrc7LevelCentre];
        return cycles;
      });
    }
    for (int k = 0; k < kVrc7Channels; ++k) outputs[k][0] = outputs[k][n];
    pos = to;
    if (last) break;
  }
  applyBefore(length);
  chip.cyclesToTick = tick - length;
}

}  // namespace brimtone
