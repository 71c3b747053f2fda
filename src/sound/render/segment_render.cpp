#include "sound/render/segment_render.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>
#include <type_traits>

#include "sound/apu/dmc_fetches.h"
#include "sound/apu/dmc_run.h"
#include "sound/apu/frame_clocks.h"
#include "sound/apu/noise_bits.h"
#include "sound/apu/voices.h"
#include "sound/chip_set.h"
#include "sound/fds/fds_voice.h"
#include "sound/n163/n163_chip.h"
#include "sound/n163/n163_segment.h"
#include "sound/pending_writes.h"
#include "sound/render/dmc_walk.h"
#include "sound/s5b/s5b_chip.h"
#include "sound/s5b/s5b_run.h"
#include "sound/sound_state.h"
#include "sound/vrc6/vrc6_voices.h"
#include "sound/vrc7/vrc7_segment.h"

namespace brimtone {

namespace {

template <bool kStereo>
class SegmentStepper {
 public:
  SegmentStepper(const SampleGrid& grid, SegmentShares& shares, const SegmentWrites& writes)
      : grid_(grid), shares_(shares), writes_(writes) {
    // Each owner's writes in order, as a run of byOwner_.
    int ahead[kOwnerCount + 1] = {};
    for (int w = 0; w < writes.count; ++w) ++ahead[static_cast<int>(writes.at[w].owner) + 1];
    for (int o = 0; o < kOwnerCount; ++o) ahead[o + 1] += ahead[o];
    for (int o = 0; o <= kOwnerCount; ++o) start_[o] = static_cast<int16_t>(ahead[o]);
    for (int w = 0; w < writes.count; ++w) {
      byOwner_[ahead[static_cast<int>(writes.at[w].owner)]++] = static_cast<int16_t>(w);
    }
  }

  uint32_t StepAll() {
    const DmcChannel& dmc = sound.dmc;
    // An idle DMC's gainIndex moves only at its own writes, however it glides.
    shares_.gainConstant = !dmc.active && !Owns(WriteOwner::kDmc);
    shares_.unattenuated = !sound.ChannelEnable[kChDmc] ||
                           (shares_.gainConstant && dmc.TriNoiseGain[dmc.gainIndex & 0x7F] == 1.0f);
    triNoise_ = shares_.unattenuated ? &shares_.rest : &shares_.triNoise;
    StepSquare(sound.square1, kChSquare1, WriteOwner::kSquare1);
    StepSquare(sound.square2, kChSquare2, WriteOwner::kSquare2);
    StepTriangle();
    StepNoise();
    const uint32_t fetches = StepDmc();
    ForEachChip(sound.chips, [this](const ChipCalls& chip) { StepChip(chip.chip); });
    // Writes that change nothing that sounds.
    for (const int16_t* w = First(WriteOwner::kNone); w != End(WriteOwner::kNone); ++w) Apply(*w);
    return fetches;
  }

 private:
  using Walker = SampleWalker<kStereo>;

  void StepChip(ExpansionChip chip) {
    switch (chip) {
      case kChipVrc6:
        StepVrc6();
        break;
      case kChipMmc5:
        StepSquare(sound.mmc5Square1, kChMmc5Square1, WriteOwner::kMmc5Square1);
        StepSquare(sound.mmc5Square2, kChMmc5Square2, WriteOwner::kMmc5Square2);
        StepMmc5Pcm();
        break;
      case kChipN163:
        StepN163();
        break;
      case kChipVrc7:
        StepVrc7();
        break;
      case kChipFds:
        StepFds();
        break;
      case kChipSunsoft5b:
        StepS5b();
        break;
      default:
        break;
    }
  }

  // Disabled channels are rare: their group is cleared only when one is
  // stepped.
  ShareBuffer& Out(int channel, ShareBuffer& group) {
    if (sound.ChannelEnable[channel]) return group;
    if (!unheardCleared_) {
      shares_.unheard.Clear(grid_.count, kStereo);
      unheardCleared_ = true;
    }
    return shares_.unheard;
  }

  static constexpr int kOwnerCount = static_cast<int>(WriteOwner::kFrameStep) + 1;
  const int16_t* First(WriteOwner owner) const {
    return byOwner_ + start_[static_cast<int>(owner)];
  }
  const int16_t* End(WriteOwner owner) const {
    return byOwner_ + start_[static_cast<int>(owner) + 1];
  }
  bool Owns(WriteOwner owner) const { return First(owner) != End(owner); }
  uint32_t Offset(int w) const { return writes_.at[w].cycle - writes_.start; }
  void Apply(int w) { ApplyWrite(writes_.at[w].address, writes_.at[w].value); }

  // walk(walker) moves the voice through the segment.
  template <typename Voice, typename Walk>
  void Step(Voice& voice, int channel, ShareBuffer& group, Walk walk) {
    Walker walker(grid_, Out(channel, group), voice.sumLeft, voice.sumRight);
    walk(walker);
    walker.Finish(voice.sumLeft, voice.sumRight);
  }

  struct Unclocked {
    bool operator()(uint8_t) const { return false; }
  };

  // A voice that only its own writes change, and the frame steps if it is
  // given their clock: run(n) renders n cycles of it as it stands, up to
  // each of its writes, which then applies, and each frame step whose
  // clocks may change what it sounds (changes(clocks)), which clock(clocks)
  // then applies. The other steps' clocks apply as they come: they change
  // nothing the run reads.
  template <typename AnyWalker, typename Run, typename Clock = Unclocked,
            typename Changes = Unclocked>
  void ThroughOwnWrites(AnyWalker& walker, WriteOwner owner, Run run, Clock clock = {},
                        Changes changes = {}) {
    constexpr bool kClocked = !std::is_same_v<Clock, Unclocked>;
    const int16_t* own = First(owner);
    const int16_t* const ownEnd = End(owner);
    const int16_t* step = First(WriteOwner::kFrameStep);
    const int16_t* const stepEnd = kClocked ? End(WriteOwner::kFrameStep) : step;
    uint32_t pos = 0;
    while (own != ownEnd || step != stepEnd) {
      // The two runs merged back into the writes' order.
      const bool isStep = own == ownEnd || (step != stepEnd && *step < *own);
      const int w = isStep ? *step++ : *own++;
      if (isStep && !changes(writes_.at[w].value)) {
        clock(writes_.at[w].value);
        continue;
      }
      run(Offset(w) - pos);
      pos = Offset(w);
      walker.Settle();
      if (isStep) {
        clock(writes_.at[w].value);
      } else {
        Apply(w);
      }
    }
    run(grid_.length - pos);
  }

  // A voice that its own writes and the frame steps change. One that holds
  // a level its clocks cannot change (still), with no writes of its own,
  // holds it through the segment, and the steps' clocks apply in passing.
  template <typename Run, typename Clock, typename Changes>
  void ThroughWritesAndSteps(Walker& walker, WriteOwner owner, bool still, int32_t left,
                             int32_t right, Run run, Clock clock, Changes changes) {
    if (!Owns(owner) && still) {
      walker.HoldAll(left, right);
      for (const int16_t* w = First(WriteOwner::kFrameStep); w != End(WriteOwner::kFrameStep);
           ++w) {
        clock(writes_.at[*w].value);
      }
    } else if (Owns(owner) || Owns(WriteOwner::kFrameStep)) {
      ThroughOwnWrites(walker, owner, run, clock, changes);
    } else {
      run(grid_.length);
    }
  }

  // A voice whose course depends on where spans end: span(n) renders up to
  // each sample close and each write, whoever's, as the plain loop's spans
  // end there; at a close the walker closes the sample, and at a write of
  // the voice's owner the write applies.
  template <typename AnyWalker, typename Span>
  void ThroughEverySpan(AnyWalker& walker, WriteOwner owner, Span span) {
    uint32_t pos = 0;
    int k = 0;
    int w = 0;
    for (;;) {
      uint32_t cut = grid_.length;
      if (grid_.close[k] < cut) cut = grid_.close[k];
      if (w < writes_.count && Offset(w) < cut) cut = Offset(w);
      span(cut - pos);
      pos = cut;
      if (grid_.close[k] == pos) {
        walker.Settle();
        ++k;
      }
      for (; w < writes_.count && Offset(w) == pos; ++w) {
        if (writes_.at[w].owner == owner) Apply(w);
      }
      if (pos == grid_.length) return;
    }
  }

  void StepSquare(SquareChannel& square, int channel, WriteOwner owner) {
    Step(square, channel, shares_.rest, [&](Walker& walker) {
      auto run = [&](uint32_t n) {
        if (SquareSilent(square)) {
          walker.Hold(0, 0, n);
          return;
        }
        RunSquare(square.timer, square.step, square.period + 1, square.dutySteps,
                  square.tableLeft[square.volume], square.tableRight[square.volume], n, walker);
      };
      // Its clocks cannot make a silent square sound.
      ThroughWritesAndSteps(
          walker, owner, SquareSilent(square), 0, 0, run,
          [&](uint8_t clocks) { ClockSquareFrame(square, clocks); },
          [&](uint8_t clocks) { return SquareFrameChangesSound(square, clocks); });
    });
  }

  void StepTriangle() {
    TriangleChannel& triangle = sound.triangle;
    Step(triangle, kChTriangle, *triNoise_, [&](Walker& walker) {
      auto run = [&](uint32_t n) {
        if (TriangleStandsStill(triangle)) {
          walker.Hold(triangle.tableLeft[triangle.step], triangle.tableRight[triangle.step], n);
          return;
        }
        RunTriangle(triangle.timer, triangle.step, triangle.period + 1, triangle.tableLeft,
                    triangle.tableRight, n, walker);
      };
      // Its clocks cannot start a triangle that stands still.
      ThroughWritesAndSteps(
          walker, WriteOwner::kTriangle, TriangleStandsStill(triangle),
          triangle.tableLeft[triangle.step], triangle.tableRight[triangle.step], run,
          [&](uint8_t clocks) { ClockTriangleFrame(triangle, clocks); },
          [&](uint8_t clocks) { return TriangleFrameChangesSound(triangle, clocks); });
    });
  }

  // Periods shorter than this shift several times a sample: those are
  // stepped by the noise's own renderer, sample by sample.
  static constexpr uint16_t kNoiseEventPeriod = 48;

  void StepNoise() {
    NoiseChannel& noise = sound.noise;
    Step(noise, kChNoise, *triNoise_, [&](Walker& walker) {
      auto run = [&](uint32_t n) {
        if (noise.lengthCounter == 0) {
          walker.Hold(0, 0, n);
        } else if (NoiseIsSteady(noise)) {
          walker.Hold(noise.tableLeft[noise.volume], noise.tableRight[noise.volume], n);
          RunSteadyNoiseTimer(noise, n);
        } else if (noise.tableLeft[noise.volume] == 0 && noise.tableRight[noise.volume] == 0 &&
                   SkipNoise(noise, n)) {
          // Sounding at level zero: only the register and the timer move.
          walker.Hold(0, 0, n);
        } else if (noise.period >= kNoiseEventPeriod) {
          RunNoiseByEvents(noise, n, walker);
        } else if (noiseBits_.Start(noise, n)) {
          NoiseBits::Cursor cursor = noiseBits_.Begin();
          walker.InCounts(noise.tableLeft[noise.volume], noise.tableRight[noise.volume], n,
                          [&](uint32_t m) { return noiseBits_.Sounding(cursor, m); });
          noiseBits_.Finish(noise);
        } else {
          walker.InPieces(noise.sumLeft, noise.sumRight, n,
                          [&](uint32_t m) { RenderNoise(noise, m); });
        }
      };
      // Its clocks cannot make a noise whose length ran out sound.
      ThroughWritesAndSteps(
          walker, WriteOwner::kNoise, noise.lengthCounter == 0, 0, 0, run,
          [&](uint8_t clocks) { ClockNoiseFrame(noise, clocks); },
          [&](uint8_t clocks) { return NoiseFrameChangesSound(noise, clocks); });
    });
  }

  // Where the plain loop's next span starts at or after cycle pos: a close,
  // a write, whoever's, or the segment's end. Asked with pos rising, from
  // the first close and write of the last answer.
  uint32_t SpanStartFrom(uint32_t pos) {
    spanClose_ = grid_.FirstCloseFrom(spanClose_, pos);
    while (spanWrite_ < writes_.count && Offset(spanWrite_) < pos) ++spanWrite_;
    uint32_t start = grid_.length;
    start = std::min(start, grid_.close[spanClose_]);
    if (spanWrite_ < writes_.count) start = std::min(start, Offset(spanWrite_));
    return start;
  }

  // An idle DMC from cycle pos for n cycles, up to its next write or the
  // segment's end: its course is that of one span, but for where a glide
  // that reaches its target stops its timer, the start of the plain loop's
  // next span. A glide step at pos itself belongs to the span that starts
  // there; one at a later span start, to the span that ends there.
  template <typename AnyWalker>
  void RunIdleDmc(AnyWalker& walker, uint32_t pos, uint32_t n) {
    dmc_detail::RunIdle(sound.dmc, n, walker, [&](uint32_t ran) {
      return SpanStartFrom(pos + (ran == 0 ? 1 : ran)) - (pos + ran);
    });
  }

  // Whether the DMC's writes leave it long stretches: a program that plays
  // samples through $4011 writes it every few samples, and such stretches
  // go at less cost the gain walker's way, each sample's gainIndex recorded
  // as it closes.
  bool FewIdleWrites() const {
    return (End(WriteOwner::kDmc) - First(WriteOwner::kDmc)) * kLeastSamplesAWrite <= grid_.count;
  }
  static constexpr int kLeastSamplesAWrite = 32;
  // Below this, a stretch between writes holds a step or two, which the
  // glide's own loop takes for less.
  static constexpr uint32_t kShortestGlideWalk = 400;

  // An idle DMC that glides, or is written, as a spaced walk up to each of
  // its writes: its gainIndex, which only they change, is recorded for the
  // samples that close in each stretch between them (one that closes at a
  // write's cycle closes before it applies), or once where none comes.
  void WalkIdleDmc(Walker& walker) {
    DmcChannel& dmc = sound.dmc;
    uint8_t* const gains = shares_.gainIndex;
    if (!Owns(WriteOwner::kDmc) && grid_.count > 0) gains[0] = dmc.gainIndex;
    uint32_t pos = 0;
    int k = 0;
    ThroughOwnWrites(walker, WriteOwner::kDmc, [&](uint32_t n) {
      if (n == 0) return;
      if (n < kShortestGlideWalk || DmcIsSteady(dmc)) {
        RunIdleDmc(walker, pos, n);
      } else if constexpr (Walker::kWalksSpaced) {
        WalkGlide(dmc, n, walker, [&](uint32_t ran) {
          return SpanStartFrom(pos + (ran == 0 ? 1 : ran)) - (pos + ran);
        });
      }
      pos += n;
      if (Owns(WriteOwner::kDmc)) {
        // A few samples one by one; a long stretch's at once.
        const uint8_t gain = dmc.gainIndex;
        const uint32_t* const close = grid_.close;
        int j = k;
        while (close[j] <= pos && j < k + 8) gains[j++] = gain;
        if (close[j] <= pos) {
          const int end = grid_.FirstCloseAfter(j, pos + 1);
          std::memset(gains + j, gain, static_cast<size_t>(end - j));
          j = end;
        }
        k = j;
      }
    });
  }

  // A DMC that holds its level, and is not written, holds it all segment
  // long; an idle one runs up to each of its writes. Whether a playing one
  // plays, glides or holds is decided anew at the start of each span, so
  // where it may stop and then glide, or is written, it is stepped span by
  // span; otherwise its course is the same however the spans fall, and it
  // runs through the segment at once.
  uint32_t StepDmc() {
    DmcChannel& dmc = sound.dmc;
    ShareBuffer& out = Out(kChDmc, shares_.rest);
    SampleWalker<kStereo, true> walker(grid_, out, dmc.sumLeft, dmc.sumRight, &dmc.gainIndex,
                                       shares_.gainIndex);
    uint32_t fetches = 0;
    if (DmcIsSteady(dmc) && !Owns(WriteOwner::kDmc)) {
      walker.HoldAll(dmc.tableLeft[dmc.level], dmc.tableRight[dmc.level]);
    } else if (Walker spaced(grid_, out, dmc.sumLeft, dmc.sumRight);
               !dmc.active && FewIdleWrites() && GlidesSpaced(dmc, spaced)) {
      WalkIdleDmc(spaced);
      spaced.Finish(dmc.sumLeft, dmc.sumRight);
      return 0;
    } else if (!dmc.active) {
      // Only $4015 starts it, and that is never held back.
      uint32_t pos = 0;
      ThroughOwnWrites(walker, WriteOwner::kDmc, [&](uint32_t n) {
        RunIdleDmc(walker, pos, n);
        pos += n;
      });
    } else if (Owns(WriteOwner::kDmc) || dmc.ratePeriod == 0 ||
               (dmc.DmcSmoothing && !DmcFetchCourse(dmc).PlaysThrough(grid_.length))) {
      ThroughEverySpan(walker, WriteOwner::kDmc,
                       [&](uint32_t n) { fetches += RunDmc(dmc, n, walker); });
    } else if (WalkPlayingDmc(dmc, grid_, spaced, shares_.gainIndex, fetches)) {
      spaced.Finish(dmc.sumLeft, dmc.sumRight);
      return fetches;
    } else {
      fetches = RunDmc(dmc, grid_.length, walker);
    }
    walker.Finish(dmc.sumLeft, dmc.sumRight);
    return fetches;
  }

  void StepVrc6() {
    static constexpr WriteOwner kPulseOwners[2] = {WriteOwner::kVrc6Pulse1,
                                                   WriteOwner::kVrc6Pulse2};
    for (int k = 0; k < 2; ++k) {
      Vrc6Pulse& pulse = vrc6Voices.pulse[k];
      Step(pulse, kChVrc6Pulse1 + k, shares_.rest, [&](Walker& walker) {
        auto run = [&](uint32_t n) {
          if (Vrc6PulseSilent(pulse)) {
            walker.Hold(0, 0, n);
          } else if (pulse.digitized != 0) {
            walker.Hold(DigitizedLevel(pulse.tableLeft, pulse.volume),
                        DigitizedLevel(pulse.tableRight, pulse.volume), n);
          } else {
            RunVrc6Pulse(pulse, n, walker);
          }
        };
        if (Owns(kPulseOwners[k])) {
          ThroughOwnWrites(walker, kPulseOwners[k], run);
        } else if (Vrc6PulseSilent(pulse)) {
          walker.HoldAll(0, 0);
        } else {
          run(grid_.length);
        }
      });
    }
    Vrc6Saw& saw = vrc6Voices.saw;
    Step(saw, kChVrc6Saw, shares_.rest, [&](Walker& walker) {
      auto run = [&](uint32_t n) {
        if (saw.period == 0 || saw.enabled == 0) {
          walker.Hold(0, 0, n);
        } else {
          RunVrc6Saw(saw, n, walker);
        }
      };
      if (Owns(WriteOwner::kVrc6Saw)) {
        ThroughOwnWrites(walker, WriteOwner::kVrc6Saw, run);
      } else if (saw.period == 0 || saw.enabled == 0) {
        walker.HoldAll(0, 0);
      } else {
        run(grid_.length);
      }
    });
  }

  void StepMmc5Pcm() {
    Mmc5Pcm& pcm = sound.mmc5Pcm;
    Step(pcm, kChMmc5Pcm, shares_.rest, [&](Walker& walker) {
      auto level = [&](const int16_t* table) { return pcm.enabled ? table[pcm.level] : 0; };
      if (!Owns(WriteOwner::kMmc5Pcm)) {
        walker.HoldAll(level(pcm.tableLeft), level(pcm.tableRight));
        return;
      }
      // A program may write a sample every few cycles: each level, from one
      // of its writes to the next, is a stretch of the walker's own loop. A
      // close where a write falls takes the sums held before it.
      const int16_t* w = First(WriteOwner::kMmc5Pcm);
      const int16_t* const end = End(WriteOwner::kMmc5Pcm);
      uint32_t pos = 0;
      HoldStretches(walker, grid_.length, [&](int32_t& left, int32_t& right, uint32_t) {
        for (; w != end && Offset(*w) == pos; ++w) Apply(*w);
        left = level(pcm.tableLeft);
        right = level(pcm.tableRight);
        const uint32_t to = w != end ? Offset(*w) : grid_.length;
        const uint32_t cycles = to - pos;
        pos = to;
        return cycles;
      });
    });
  }

  void StepN163() {
    ShareBuffer* out[8];
    for (int v = 0; v < 8; ++v) out[v] = &Out(kChN163First + v, shares_.rest);
    N163SegmentWalk<kStereo>(grid_, writes_, First(WriteOwner::kN163), End(WriteOwner::kN163), out)
        .Run();
  }

  // The chip's writes apply between its samples, never inside a stretch.
  void StepVrc7() {
    std::optional<Walker> walkers[kVrc7Channels];
    Walker* walking[kVrc7Channels];
    for (int k = 0; k < kVrc7Channels; ++k) {
      Vrc7Voice& voice = vrc7Voices.voice[k];
      walking[k] = &walkers[k].emplace(grid_, Out(kChVrc7First + k, shares_.rest), voice.sumLeft,
                                       voice.sumRight);
    }
    const int16_t* w = First(WriteOwner::kVrc7);
    const int16_t* const end = End(WriteOwner::kVrc7);
    WalkVrc7Segment(grid_.length, walking, [&](uint32_t offset) {
      for (; w != end && Offset(*w) < offset; ++w) Apply(*w);
    });
    for (int k = 0; k < kVrc7Channels; ++k) {
      Vrc7Voice& voice = vrc7Voices.voice[k];
      walking[k]->Finish(voice.sumLeft, voice.sumRight);
    }
  }

  // Only its own writes change the FDS.
  void StepFds() {
    FdsVoice& fds = fdsVoice;
    Step(fds, kChFds, shares_.rest, [&](Walker& walker) {
      auto run = [&](uint32_t n) { RunFds(fds, n, walker); };
      if (Owns(WriteOwner::kFds)) {
        ThroughOwnWrites(walker, WriteOwner::kFds, run);
      } else {
        run(grid_.length);
      }
    });
  }

  // The three channels share the noise and the envelope: each runs through
  // the segment on a chip of its own from where the chip stands, the chip's
  // writes applied to it, the last on the chip itself. A run keeps the shared
  // noise and envelope moving but no other channel's tone, which it never
  // reads: a copy is dropped after its run, after its last write moving
  // nothing but its own channel, and the chip takes each other tone from
  // the copy that ran it. No run before the last changes the chip, so a copy
  // is taken from it as it stands: the generators and its channel's tables,
  // all that the run reads.
  void StepS5b() {
    S5bChip& chip = s5bChip;
    static S5bChip copy;
    uint16_t toneCount[kS5bChannels];
    uint8_t toneOut[kS5bChannels];
    constexpr unsigned kShared = kS5bNoisePart | kS5bEnvelopePart;
    for (int c = 0; c < kS5bChannels; ++c) {
      const bool last = c == kS5bChannels - 1;
      if (!last) {
        std::memcpy(&copy, &chip, offsetof(S5bChip, voice));
        copy.voice[c] = chip.voice[c];
      }
      S5bChip& runs = last ? chip : copy;
      Walker walker(grid_, Out(kChS5bFirst + c, shares_.rest), chip.voice[c].sumLeft,
                    chip.voice[c].sumRight);
      uint32_t pos = 0;
      for (const int16_t* w = First(WriteOwner::kS5b); w != End(WriteOwner::kS5b); ++w) {
        if (S5bWriteStopsRun(runs, c, last, writes_.at[*w].address)) {
          RunS5bChannel(runs, c, Offset(*w) - pos, walker, kShared);
          pos = Offset(*w);
          walker.Settle();
        }
        if (last) {
          Apply(*w);
        } else {
          S5bWritePort(runs, writes_.at[*w].address, writes_.at[*w].value);
        }
      }
      RunS5bChannel(runs, c, grid_.length - pos, walker, last ? kShared : 0);
      walker.Finish(chip.voice[c].sumLeft, chip.voice[c].sumRight);
      toneCount[c] = runs.toneCount[c];
      toneOut[c] = runs.toneOut[c];
    }
    for (int c = 0; c < kS5bChannels; ++c) {
      chip.toneCount[c] = toneCount[c];
      chip.toneOut[c] = toneOut[c];
    }
  }

  // Whether channel c's run must stop at a write to the chip it runs on,
  // where it would sound or move otherwise after the write. An address
  // write changes nothing before the next data write; a data write to
  // another channel's tone period changes only that tone, which the run
  // does not move, and one to another's volume only that channel's level
  // and whether the noise is heard. Where the noise is heard its shifts
  // are made, elsewhere owed: channel c's level reads the noise only while
  // c hears it, so only the chip itself, whose noise state is kept, stops
  // where the noise may turn heard or unheard.
  static bool S5bWriteStopsRun(const S5bChip& chip, int c, bool last, uint16_t address) {
    if (address != kS5bDataPort || chip.locked) return false;
    const int reg = chip.address;
    if (reg < 6) return reg / 2 == c;
    if (reg >= 8 && reg < 8 + kS5bChannels && reg - 8 != c) {
      return last && (chip.regs[7] & (8 << (reg - 8))) == 0;
    }
    return reg < 14;
  }

  const SampleGrid& grid_;
  SegmentShares& shares_;
  const SegmentWrites& writes_;
  ShareBuffer* triNoise_ = nullptr;  // where triangle and noise go
  static inline NoiseBits noiseBits_;
  // The writes' indexes by owner; owner o's run starts at start_[o].
  int16_t byOwner_[kPendingWrites + kInnerFrameSteps];
  int16_t start_[kOwnerCount + 1];
  bool unheardCleared_ = false;
  int spanClose_ = 0;  // SpanStartFrom's last answer
  int spanWrite_ = 0;
};

}  // namespace

uint32_t StepVoicesOverSegment(const SampleGrid& grid, SegmentShares& shares,
                               const SegmentWrites& writes) {
  if (sound.channelCount == 2) return SegmentStepper<true>(grid, shares, writes).StepAll();
  return SegmentStepper<false>(grid, shares, writes).StepAll();
}

}  // namespace brimtone
