/*
 * Turns a laid-out block of spans into per-sample sums, taking one voice through the whole block
 * before the next. Each voice adds level times cycles to its sums, and a span that closes a sample
 * copies them to its entry in the output and restarts them at zero. Whatever remains after the
 * last span stays in the voice's record, so a sample may begin in one block and end in another.
 * Voices that cannot change within the block take a shortcut that multiplies instead of stepping.
 * The base voices run first, then those of the current expansion chip.
 */
#include "sound/span_block.h"

#include "sound/expansion_voices.h"
#include "sound/n163_chip.h"
#include "sound/sound_state.h"
#include "sound/voices.h"
#include "sound/vrc6_voices.h"

namespace brimtone {

namespace {

// Steps a voice through the block with step(n, sumLeft, sumRight) per span,
// the sums kept in locals and handed over at each sample.
template <typename Voice, typename Step>
void StepSpans(Voice& voice, int channel, const SpanBlock& block, BlockSums& out, Step step) {
  // Picks up what the previous block left. With level 5, a last span of 10 cycles leaves 50; a
  // first span of 30 here that closes the sample then hands over 200.
  int32_t left = voice.sumLeft;
  int32_t right = voice.sumRight;
  for (int i = 0; i < block.count; ++i) {
    step(block.length[i], left, right);
    // The output entry of a span that closes no sample is not written, so a reader must check
    // sampleCycles before using it.
    if (block.sampleCycles[i] != 0) {
      out.sums[i].left[channel] = left;
      out.sums[i].right[channel] = right;
      left = 0;
      right = 0;
    }
  }
  voice.sumLeft = left;
  voice.sumRight = right;
}

// A voice whose level does not move over the block: level x cycles per span.
template <typename Voice>
void StepConstant(Voice& voice, int channel, int32_t levelLeft, int32_t levelRight,
                  const SpanBlock& block, BlockSums& out) {
  // Even with both levels 0 this has to run: the sums may hold cycles from before the voice fell
  // silent, and they belong to the next sample closed.
  StepSpans(voice, channel, block, out, [=](uint32_t n, int32_t& left, int32_t& right) {
    left += static_cast<int32_t>(n) * levelLeft;
    right += static_cast<int32_t>(n) * levelRight;
  });
}

// A voice stepped by its own span renderer, the sums in its record.
template <typename Voice, typename Render>
void StepRendered(Voice& voice, int channel, const SpanBlock& block, BlockSums& out,
                  Render render) {
  // The renderer adds into the voice's record itself, so the sums are read and cleared there after
  // each closing span; local copies would miss what it adds.
  for (int i = 0; i < block.count; ++i) {
    render(block.length[i]);
    if (block.sampleCycles[i] != 0) {
      out.sums[i].left[channel] = voice.sumLeft;
      out.sums[i].right[channel] = voice.sumRight;
      voice.sumLeft = 0;
      voice.sumRight = 0;
    }
  }
}

// RenderSquare over each span, its timer and step in locals.
void StepSquare(SquareChannel& square, int channel, const SpanBlock& block, BlockSums& out) {
  // A silent square keeps its timer and step, and resumes from them once it sounds again.
  if (SquareSilent(square)) {
    StepConstant(square, channel, 0, 0, block, out);
    return;
  }
  // Volume, period and duty can be read once because register writes and frame-sequencer steps
  // fall between blocks, not inside them.
  const int32_t levelLeft = square.tableLeft[square.volume];
  const int32_t levelRight = square.tableRight[square.volume];
  const int32_t reload = square.period + 1;
  const uint8_t duty = square.dutySteps;
  int32_t timer = square.timer;
  uint8_t step = square.step;
  StepSpans(square, channel, block, out, [&](uint32_t n, int32_t& left, int32_t& right) {
    RunSquare(timer, step, reload, duty, levelLeft, levelRight, n, left, right);
  });
  // The spans moved only the local timer and step, so both must be stored back or the next block
  // would replay this one's phase. StepSpans has already stored the sums.
  square.timer = timer;
  square.step = step;
}

// RenderTriangle over each span, its timer and step in locals.
void StepTriangle(TriangleChannel& triangle, const SpanBlock& block, BlockSums& out) {
  // A halted triangle holds the level of its current step; dropping to 0 here would put a jump in
  // the output.
  if (TriangleStandsStill(triangle)) {
    StepConstant(triangle, kChTriangle, triangle.tableLeft[triangle.step],
                 triangle.tableRight[triangle.step], block, out);
    return;
  }
  const int32_t reload = triangle.period + 1;
  int32_t timer = triangle.timer;
  uint8_t step = triangle.step;
  StepSpans(triangle, kChTriangle, block, out, [&](uint32_t n, int32_t& left, int32_t& right) {
    RunTriangle(timer, step, reload, triangle.tableLeft, triangle.tableRight, n, left, right);
  });
  triangle.timer = timer;
  triangle.step = step;
}

// Picks the cheapest of three ways: with the length counter at 0 nothing moves, with a steady
// register only the timer moves, and otherwise every shift is stepped.
void StepNoise(NoiseChannel& noise, const SpanBlock& block, BlockSums& out) {
  if (noise.lengthCounter == 0) {
    StepConstant(noise, kChNoise, 0, 0, block, out);
  } else if (NoiseIsSteady(noise)) {
    StepConstant(noise, kChNoise, noise.tableLeft[noise.volume], noise.tableRight[noise.volume],
                 block, out);
    // The level does not depend on the timer here, so the timer can catch up once with the total
    // of all spans, whether or not they close a sample.
    uint32_t cycles = 0;
    for (int i = 0; i < block.count; ++i) cycles += block.length[i];
    RunSteadyNoiseTimer(noise, cycles);
  } else {
    StepRendered(noise, kChNoise, block, out, [&noise](uint32_t n) { RenderNoise(noise, n); });
  }
}

// Does the work of StepRendered in its own loop because it must also add up the fetches and record
// the gain index. That index is taken where the sample closes, as the level may move from span to
// span.
uint32_t StepDmc(DmcChannel& dmc, const SpanBlock& block, BlockSums& out) {
  if (DmcIsSteady(dmc)) {
    StepConstant(dmc, kChDmc, dmc.tableLeft[dmc.level], dmc.tableRight[dmc.level], block, out);
    // Filled in for every span, which is more than the samples need but saves testing which spans
    // close one.
    for (int i = 0; i < block.count; ++i) out.gainIndex[i] = dmc.gainIndex;
    return 0;
  }
  uint32_t fetches = 0;
  for (int i = 0; i < block.count; ++i) {
    fetches += RenderDmc(dmc, block.length[i]);
    if (block.sampleCycles[i] != 0) {
      out.sums[i].left[kChDmc] = dmc.sumLeft;
      out.sums[i].right[kChDmc] = dmc.sumRight;
      out.gainIndex[i] = dmc.gainIndex;
      dmc.sumLeft = 0;
      dmc.sumRight = 0;
    }
  }
  return fetches;
}

// One call renders the whole chip, so its eight channels are advanced together per span and their
// sums handed over together, to mixing channels 11 to 18.
void StepN163(const SpanBlock& block, BlockSums& out) {
  N163Chip& chip = n163Chip;
  for (int i = 0; i < block.count; ++i) {
    RenderN163(block.length[i]);
    if (block.sampleCycles[i] == 0) continue;
    for (int k = 0; k < 8; ++k) {
      out.sums[i].left[kChN163First + k] = chip.sumLeft[k];
      out.sums[i].right[kChN163First + k] = chip.sumRight[k];
      chip.sumLeft[k] = 0;
      chip.sumRight[k] = 0;
    }
  }
}

// The chip code is compared as a whole, so at most one chip is stepped. For a code without a case
// the expansion entries of the output are left unwritten.
void StepExpansion(const SpanBlock& block, BlockSums& out) {
  switch (sound.expansionChip) {
    case kChipVrc6:
      for (int k = 0; k < 2; ++k) {
        Vrc6Pulse& pulse = vrc6Voices.pulse[k];
        StepRendered(pulse, kChVrc6Pulse1 + k, block, out,
                     [&pulse](uint32_t n) { RenderVrc6Pulse(pulse, n); });
      }
      StepRendered(vrc6Voices.saw, kChVrc6Saw, block, out,
                   [](uint32_t n) { RenderVrc6Saw(vrc6Voices.saw, n); });
      break;
    case kChipMmc5: {
      StepSquare(sound.mmc5Square1, kChMmc5Square1, block, out);
      StepSquare(sound.mmc5Square2, kChMmc5Square2, block, out);
      Mmc5Pcm& pcm = sound.mmc5Pcm;
      // The PCM level has no timer of its own, so it stays put for the block; when disabled it
      // adds 0 but still hands over earlier cycles.
      StepConstant(pcm, kChMmc5Pcm, pcm.enabled ? pcm.tableLeft[pcm.level] : 0,
                   pcm.enabled ? pcm.tableRight[pcm.level] : 0, block, out);
      break;
    }
    case kChipN163:
      StepN163(block, out);
      break;
    default:
      break;
  }
}

}  // namespace

// The block's count must not exceed kBlockSpans, the size of its arrays. Only the DMC contributes
// to the returned fetches.
uint32_t StepVoicesOverBlock(const SpanBlock& block, BlockSums& out) {
  StepSquare(sound.square1, kChSquare1, block, out);
  StepSquare(sound.square2, kChSquare2, block, out);
  StepTriangle(sound.triangle, block, out);
  StepNoise(sound.noise, block, out);
  const uint32_t fetches = StepDmc(sound.dmc, block, out);
  StepExpansion(block, out);
  return fetches;
}

}  // namespace brimtone
