/*
 * Carries the voices across one segment, one after another, and leaves what each adds to the
 * output samples in the share buffers as changes from sample to sample. StepAll empties those
 * buffers, runs the base channels and then those of the selected expansion chip. Most voices go
 * through Step, which hands the sums held from the last segment to a walker and takes back those
 * of the sample still open, so a sample may straddle two segments. The caller gets back the total
 * that the DMC's runs returned.
 */
#include "sound/segment_render.h"

#include "sound/dmc_run.h"
#include "sound/expansion_voices.h"
#include "sound/n163_chip.h"
#include "sound/sound_state.h"
#include "sound/voices.h"
#include "sound/vrc6_voices.h"

namespace brimtone {

namespace {

// kStereo is fixed at compile time, so the loops over samples make no run-time test of it; in mono
// no right share is written.
template <bool kStereo>
class SegmentStepper {
 public:
  SegmentStepper(const SampleGrid& grid, SegmentShares& shares) : grid_(grid), shares_(shares) {}

  uint32_t StepAll() {
    // This must come first, because the voices add their steps to what the buffers hold.
    ClearShares();
    StepSquare(sound.square1, kChSquare1);
    StepSquare(sound.square2, kChSquare2);
    StepTriangle();
    StepNoise();
    const uint32_t fetches = StepDmc();
    // VRC7, FDS and Sunsoft 5B take the default branch and add no shares here.
    switch (sound.expansionChip) {
      case kChipVrc6:
        StepVrc6();
        break;
      case kChipMmc5:
        StepSquare(sound.mmc5Square1, kChMmc5Square1);
        StepSquare(sound.mmc5Square2, kChMmc5Square2);
        StepMmc5Pcm();
        break;
      case kChipN163:
        StepN163();
        break;
      default:
        break;
    }
    return fetches;
  }

 private:
  using Walker = SampleWalker<kStereo>;

  void ClearShares() {
    shares_.triNoise.Clear(grid_.count);
    shares_.rest.Clear(grid_.count);
    shares_.unheard.Clear(grid_.count);
  }

  // A disabled channel is still stepped in full, so its timer and sums keep their course and it
  // comes back in phase when enabled; only its shares go to a buffer apart.
  ShareBuffer& Out(int channel, ShareBuffer& group) {
    return sound.ChannelEnable[channel] ? group : shares_.unheard;
  }

  // walk(walker) moves the voice through the segment.
  template <typename Voice, typename Walk>
  void Step(Voice& voice, int channel, ShareBuffer& group, Walk walk) {
    // The walker works on its own copy of the sums, so the voice's fields are out of date until
    // Finish. The walk must cover exactly grid_.length cycles: with closes at 40 and 81 in a
    // segment of 100, Finish hands back the sums of the last 19.
    Walker walker(grid_, Out(channel, group), voice.sumLeft, voice.sumRight);
    walk(walker);
    walker.Finish(voice.sumLeft, voice.sumRight);
  }

  void StepSquare(SquareChannel& square, int channel) {
    Step(square, channel, shares_.rest, [&](Walker& walker) {
      if (SquareSilent(square)) {
        walker.HoldAll(0, 0);
        return;
      }
      // A timer that counts from period down through zero takes period + 1 ticks for a step, so a
      // period of 253 is passed as 254.
      RunSquare(square.timer, square.step, square.period + 1, square.dutySteps,
                square.tableLeft[square.volume], square.tableRight[square.volume], grid_.length,
                walker);
    });
  }

  void StepTriangle() {
    TriangleChannel& triangle = sound.triangle;
    Step(triangle, kChTriangle, shares_.triNoise, [&](Walker& walker) {
      if (TriangleStandsStill(triangle)) {
        // A halted triangle keeps the level of the step it stopped on; falling to zero here would
        // put a jump into the output.
        walker.HoldAll(triangle.tableLeft[triangle.step], triangle.tableRight[triangle.step]);
        return;
      }
      RunTriangle(triangle.timer, triangle.step, triangle.period + 1, triangle.tableLeft,
                  triangle.tableRight, grid_.length, walker);
    });
  }

  // Periods shorter than this shift several times a sample: those are
  // stepped by the noise's own renderer, sample by sample.
  static constexpr uint16_t kNoiseEventPeriod = 48;

  void StepNoise() {
    NoiseChannel& noise = sound.noise;
    Step(noise, kChNoise, shares_.triNoise, [&](Walker& walker) {
      if (noise.lengthCounter == 0) {
        walker.HoldAll(0, 0);
      } else if (NoiseIsSteady(noise)) {
        walker.HoldAll(noise.tableLeft[noise.volume], noise.tableRight[noise.volume]);
        // HoldAll moves only the walker, so the noise's timer has to be brought over the same
        // cycles separately. The silent branch above leaves the timer alone.
        RunSteadyNoiseTimer(noise, grid_.length);
      } else if (noise.period >= kNoiseEventPeriod) {
        RunNoiseByEvents(noise, grid_.length, walker);
      } else {
        walker.InPieces(noise.sumLeft, noise.sumRight, [&](uint32_t n) { RenderNoise(noise, n); });
      }
    });
  }

  // A DMC that holds its level holds it all segment long. Otherwise it is
  // stepped span by span: whether it plays, glides or holds is decided anew
  // at the start of each span, so its course depends on where spans end.
  uint32_t StepDmc() {
    DmcChannel& dmc = sound.dmc;
    SampleWalker<kStereo, true> walker(grid_, Out(kChDmc, shares_.rest), dmc.sumLeft, dmc.sumRight,
                                       &dmc.gainIndex, shares_.gainIndex);
    uint32_t fetches = 0;
    // HoldAll records gainIndex for the first sample only, so this flag tells the reader of the
    // shares that entry 0 stands for the whole segment.
    shares_.gainConstant = DmcIsSteady(dmc);
    if (shares_.gainConstant) {
      walker.HoldAll(dmc.tableLeft[dmc.level], dmc.tableRight[dmc.level]);
    } else {
      // With closes at 40 and 81 in a segment of 100 cycles, the spans are 40, 41 and 19. The last
      // one, after the loop, belongs to a sample that closes in a later segment, and is 0 cycles
      // long if the last close falls on the segment's end.
      uint32_t pos = 0;
      for (int k = 0; k < grid_.count; ++k) {
        fetches += RunDmc(dmc, grid_.close[k] - pos, walker);
        pos = grid_.close[k];
      }
      fetches += RunDmc(dmc, grid_.length - pos, walker);
    }
    walker.Finish(dmc.sumLeft, dmc.sumRight);
    return fetches;
  }

  void StepVrc6() {
    for (int k = 0; k < 2; ++k) {
      Vrc6Pulse& pulse = vrc6Voices.pulse[k];
      Step(pulse, kChVrc6Pulse1 + k, shares_.rest, [&](Walker& walker) {
        if (Vrc6PulseSilent(pulse)) {
          walker.HoldAll(0, 0);
        } else if (pulse.digitized != 0) {
          // A digitized pulse does not alternate: its volume alone gives the level, and its timer
          // is not run.
          walker.HoldAll(DigitizedLevel(pulse.tableLeft, pulse.volume),
                         DigitizedLevel(pulse.tableRight, pulse.volume));
        } else {
          RunVrc6Pulse(pulse, grid_.length, walker);
        }
      });
    }
    Vrc6Saw& saw = vrc6Voices.saw;
    Step(saw, kChVrc6Saw, shares_.rest, [&](Walker& walker) {
      if (saw.period == 0 || saw.enabled == 0) {
        walker.HoldAll(0, 0);
      } else {
        RunVrc6Saw(saw, grid_.length, walker);
      }
    });
  }

  void StepMmc5Pcm() {
    Mmc5Pcm& pcm = sound.mmc5Pcm;
    Step(pcm, kChMmc5Pcm, shares_.rest, [&](Walker& walker) {
      // A disabled PCM channel gives a plain 0, whatever level it still holds.
      walker.HoldAll(pcm.enabled ? pcm.tableLeft[pcm.level] : 0,
                     pcm.enabled ? pcm.tableRight[pcm.level] : 0);
    });
  }

  // The Namco 163's timing is kept in floats, so its spans must end where
  // the mixer's did: it is rendered sample by sample, all voices at once.
  void StepN163() {
    N163Chip& chip = n163Chip;
    // The running sum over a share buffer starts from nothing in each segment, so the previous
    // shares start at zero and the first step carries a voice's full share.
    int32_t shareLeft[8] = {};
    int32_t shareRight[8] = {};
    uint32_t pos = 0;
    for (int k = 0; k < grid_.count; ++k) {
      RenderN163(grid_.close[k] - pos);
      pos = grid_.close[k];
      const SampleDivider& h = DividerFor(grid_.cycles[k]);
      for (int v = 0; v < 8; ++v) {
        ShareBuffer& out = Out(kChN163First + v, shares_.rest);
        const int32_t left = h.Divide(chip.sumLeft[v]);
        // Shares of 5, 5 and 8 are stored as steps of 5, 0 and 3.
        out.stepLeft[k] += left - shareLeft[v];
        shareLeft[v] = left;
        if (kStereo) {
          const int32_t right = h.Divide(chip.sumRight[v]);
          out.stepRight[k] += right - shareRight[v];
          shareRight[v] = right;
        }
        chip.sumLeft[v] = 0;
        chip.sumRight[v] = 0;
      }
    }
    // These cycles follow the last close, so their sums stay in the chip and count towards the
    // first sample of the next segment.
    RenderN163(grid_.length - pos);
  }

  const SampleGrid& grid_;
  SegmentShares& shares_;
};

}  // namespace

uint32_t StepVoicesOverSegment(const SampleGrid& grid, SegmentShares& shares) {
  if (sound.channelCount == 2) return SegmentStepper<true>(grid, shares).StepAll();
  return SegmentStepper<false>(grid, shares).StepAll();
}

}  // namespace brimtone
