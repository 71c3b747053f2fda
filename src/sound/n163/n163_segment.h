#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "sound/n163/n163_chip.h"
#include "sound/n163/n163_cursor.h"
#include "sound/pending_writes.h"
#include "sound/render/sample_clock.h"
#include "sound/render/sample_divider.h"
#include "sound/render/sample_walker.h"
#include "sound/render/segment_render.h"

// The Namco 163 through a segment. Its timing is kept in floats, and the
// plain loop's spans end at every close, every write and every frame step,
// so a span in which a voice steps must be rendered in floats exactly as
// that loop renders it. Between its steps, though, a voice's spans are
// exact: the product of a 16-bit level and a span shorter than 512 cycles
// is an integer below 2^24, and taking a span from a timer below 2^24 that
// exceeds it leaves a multiple of the timer's last place smaller than the
// timer. So each voice, with its state in locals, jumps from step to step:
// it holds its level in integers up to the span in which its next step
// falls (one share for the sample it was in, one for the whole samples
// after it) and renders that one span in floats, from the timer the plain
// loop would have reached. In mono, while the timer is a whole number of
// its period's last places, the timer's own float operations are exact
// too, and the steps fall exactly a period apart: a short path then takes
// them in integers.
namespace brimtone {

// A count of whole cycles in the short path's units, by count: exact in a
// float.
inline constexpr auto kN163CycleUnits = [] {
  std::array<float, kShortCounts> table{};
  for (int h = 0; h < kShortCounts; ++h) {
    table[h] = static_cast<float>(int64_t{h} << N163WaveLevels::kUnitShift);
  }
  return table;
}();

// The short path's waves, kept from one walk to the next.
inline N163WaveCache n163WaveCache;

// Where each of a segment's writes and frame steps falls, in cycles from
// its start, then a guard; kept from one segment to the next, and read
// without the writes' other fields.
inline std::vector<uint32_t> n163Cuts;

template <bool kStereo>
class N163SegmentWalk {
 public:
  // out[v] is where voice v's shares go; own ... ownEnd are the indexes of
  // the chip's writes among writes, in order.
  N163SegmentWalk(const SampleGrid& grid, const SegmentWrites& writes, const int16_t* own,
                  const int16_t* ownEnd, ShareBuffer* const* out)
      : grid_(grid),
        writes_(writes),
        own_(own),
        ownEnd_(ownEnd),
        out_(out),
        cut_(CutsOf(writes)),
        exact_(LongestSpan(grid) < kExactSpan) {}

  void Run() {
    N163Chip& chip = n163Chip;
    for (int v = 0; v < 8; ++v) {
      tracks_[v] = Track{0, chip.sumLeft[v], chip.sumRight[v], 0, 0, 0, 0};
    }
    // Only a data-port write can change what a voice sounds, and only the
    // voices it touches stop at it, if it changes anything; for the others
    // it cuts the spans, as an address write does for all, and is applied
    // in order while they walk on.
    for (const int16_t* w = own_; w != ownEnd_; ++w) {
      const PendingWrite& write = writes_.at[*w];
      if (write.address == kN163DataPort && N163DataWriteChanges(chip, write.value)) {
        for (int v = 0; v < 8; ++v) {
          const Touch touch = TouchOf(chip, v, chip.address, write.value);
          if (touch == Touch::kNone || (touch == Touch::kWave && Silent(chip, v))) continue;
          WalkVoice(v, Offset(*w));
          tracks_[v].after = *w + 1;
        }
      }
      ApplyWrite(write.address, write.value);
    }
    for (int v = 0; v < 8; ++v) {
      WalkVoice(v, grid_.length);
      chip.sumLeft[v] = tracks_[v].sumLeft;
      chip.sumRight[v] = tracks_[v].sumRight;
    }
  }

 private:
  // After the last cut: past every cycle, so that the next cut needs no
  // count of its own.
  static constexpr uint32_t kNoCut = UINT32_MAX;

  static const uint32_t* CutsOf(const SegmentWrites& writes) {
    const auto count = static_cast<size_t>(writes.count);
    if (n163Cuts.size() < count + 1) n163Cuts.resize(count + 1);
    for (size_t w = 0; w < count; ++w) n163Cuts[w] = writes.at[w].cycle - writes.start;
    n163Cuts[count] = kNoCut;
    return n163Cuts.data();
  }

  // A span's float product with a 16-bit level is exact below 2^24, and so
  // is a timer's decrement while the timer is below 2^24.
  static constexpr uint32_t kExactSpan = (1u << 24) / 32768u;
  static constexpr float kExactTimer = 16777216.0f;
  // The short path's unit of time, 2^-kUnitShift cycles: no coarser than
  // the last place of any step period it takes (2^-30 cycles at the
  // finest). An exact walk's segment is shorter than 2^20 cycles and such
  // periods are below 2^23, so the counts stay far below 2^63.
  static constexpr int kUnitShift = N163WaveLevels::kUnitShift;
  static constexpr float kUnit = N163WaveLevels::kUnit;

  // A voice's way through the segment: the next sample to close (or an
  // earlier one), the sums of the sample open and the share last given.
  struct Track {
    int k;
    int32_t sumLeft, sumRight;
    int32_t shareLeft, shareRight;
    uint32_t from;  // the cycle reached
    int after;      // the first write after it
  };

  // Where a walk stands: the cycle reached, the next sample to close, the
  // shares last given and the next cut that is not a close (a write, or
  // the walk's end).
  struct Place {
    uint32_t pos;
    int k;
    int32_t shareLeft, shareRight;
    int w;
    uint32_t nextCut;
    uint32_t lastCut;  // the last such cut at or before pos
  };

  // No span is longer than the samples it lies in: that one, the first, or
  // the stretch after the last close.
  static uint32_t LongestSpan(const SampleGrid& grid) {
    if (grid.count == 0) return grid.length;
    return std::max({grid.close[0], grid.longest, grid.length - grid.close[grid.count - 1]});
  }

  uint32_t Offset(int w) const { return cut_[w]; }

  // The next cut from write w on that is not a close: that write, or to.
  uint32_t NextCut(int w, uint32_t to) const { return std::min(cut_[w], to); }

  // Moves the place past its next cut, before the walk's end at to.
  void PassCut(Place& place, uint32_t to) const {
    place.lastCut = place.nextCut;
    place.nextCut = NextCut(++place.w, to);
  }

  // Moves the place past every cut up to cycle c, where the walk's end at
  // to lies after c and the next cut does not: as PassCut would one by
  // one, but in leaps that double, then halve. A music driver's writes cut
  // a voice's spans every few cycles, and only those in a sample where the
  // voice steps need to be looked at.
  void PassCutsTo(Place& place, uint32_t c, uint32_t to) const {
    int w = place.w;  // a cut at or before c
    int leap = 1;
    while (w + leap < writes_.count && Offset(w + leap) <= c) {
      w += leap;
      leap *= 2;
    }
    for (leap /= 2; leap > 0; leap /= 2) {
      if (w + leap < writes_.count && Offset(w + leap) <= c) w += leap;
    }
    place.w = w;
    place.nextCut = Offset(w);
    PassCut(place, to);
  }

  // Whether writing value to the data port at address can change what
  // voice v sounds: one of its registers, the voice count, or a byte of its
  // wave, from the sample it plays to the end of its turn or from the
  // wave's start. Voice 7's volume byte holds the count too, and a driver
  // writes it every frame: it changes the other voices only with the count.
  // A register or the count can make a voice sound; a byte of its wave
  // only changes what it sounds.
  enum class Touch { kNone, kRegisters, kWave };
  static Touch TouchOf(const N163Chip& chip, int v, unsigned address, uint8_t value) {
    if (address >= 0x40 && ((address - 0x40) >> 3) == static_cast<unsigned>(v)) {
      return Touch::kRegisters;
    }
    if (address == 0x7F && ((value >> 4) & 7) != chip.voiceCountMinusOne) {
      return Touch::kRegisters;
    }
    const int left = chip.waveLength[v] - chip.position[v];
    if (left <= 0) return Touch::kWave;
    const auto reads = [&](unsigned nibble, unsigned count) {
      return ((2 * address - nibble) & 0xFF) < count || ((2 * address + 1 - nibble) & 0xFF) < count;
    };
    return reads(chip.waveByte[v] * 2u + chip.waveNibble[v], static_cast<unsigned>(left)) ||
                   reads(chip.waveStart[v] * 2u + chip.waveStartNibble[v], chip.waveLength[v])
               ? Touch::kWave
               : Touch::kNone;
  }

  // Whether voice v sounds nothing and holds nothing open: a walk of it
  // would only move it on, so the writes of its wave's bytes pass it by.
  // The first write that can make it sound (one of its registers, or the
  // voice count) finds it still silent, and that walk moves it on as the
  // ones passed by would have.
  bool Silent(const N163Chip& chip, int v) const {
    const Track& track = tracks_[v];
    return !N163Renders(chip, v) &&
           (track.sumLeft | track.sumRight | track.shareLeft | track.shareRight) == 0;
  }

  // Voice v on to cycle to, with no write of the chip's between that
  // touches it.
  void WalkVoice(int v, uint32_t to) {
    N163Chip& chip = n163Chip;
    Track& track = tracks_[v];
    const uint32_t from = track.from;
    if (to <= from) return;
    track.from = to;
    const bool rendered = N163Renders(chip, v);
    if (!rendered && (track.sumLeft | track.sumRight | track.shareLeft | track.shareRight) == 0) {
      return;
    }
    Place place{from,
                grid_.FirstCloseFrom(track.k, from + 1),
                track.shareLeft,
                track.shareRight,
                track.after,
                NextCut(track.after, to),
                from};
    ShareBuffer& out = *out_[v];
    if (!rendered) {
      // A voice that is not rendered holds nothing: its open sums go
      // into one share, and the next sample hears silence.
      N163Cursor<true> voice{};
      voice.sumLeft = track.sumLeft;
      voice.sumRight = track.sumRight;
      Hold(out, place, voice, to, grid_.FirstCloseFrom(place.k, to + 1), false);
      track.sumLeft = voice.sumLeft;
      track.sumRight = voice.sumRight;
    } else if (kStereo || !SidesAgree(chip, v)) {
      WalkRendered<true>(out, place, track, v, to);
    } else {
      // The right sums keep their lead over the left ones until a sample
      // closes; after that they are the same.
      const auto lead =
          static_cast<uint32_t>(track.sumRight) - static_cast<uint32_t>(track.sumLeft);
      const int k = place.k;
      WalkRendered<false>(out, place, track, v, to);
      track.sumRight =
          static_cast<int32_t>(static_cast<uint32_t>(track.sumLeft) + (place.k == k ? lead : 0u));
    }
    track.k = place.k;
    track.shareLeft = place.shareLeft;
    track.shareRight = place.shareRight;
  }

  template <bool kRight>
  void WalkRendered(ShareBuffer& out, Place& place, Track& track, int v, uint32_t to) const {
    N163Chip& chip = n163Chip;
    N163Cursor<kRight> voice{};
    voice.sumLeft = track.sumLeft;
    voice.sumRight = track.sumRight;
    voice.Load(chip, v);
    WalkStepByStep(out, place, voice, to);
    voice.Store(chip, v);
    track.sumLeft = voice.sumLeft;
    track.sumRight = voice.sumRight;
  }

  [[gnu::always_inline]] static void Share(ShareBuffer& out, Place& place, int k, int32_t left,
                                           int32_t right) {
    out.stepLeft[k] += left - place.shareLeft;
    place.shareLeft = left;
    if (kStereo) {
      out.stepRight[k] += right - place.shareRight;
      place.shareRight = right;
    }
  }

  // Sample k closes with its sums' average.
  template <bool kRight>
  [[gnu::always_inline]] void Close(ShareBuffer& out, Place& place,
                                    N163Cursor<kRight>& voice) const {
    const int k = place.k;
    const SampleDivider& h = DividerFor(grid_.Cycles(k));
    Share(out, place, k, h.Divide(voice.sumLeft), kStereo ? h.Divide(voice.sumRight) : 0);
    voice.sumLeft = 0;
    if (kRight) voice.sumRight = 0;
    place.k = k + 1;
  }

  // Whether voice v's two tables agree at its volume.
  static bool SidesAgree(const N163Chip& chip, int v) {
    const int16_t* left = &chip.tableLeft[v][chip.volume[v] * 16];
    return std::equal(left, left + 16, &chip.tableRight[v][chip.volume[v] * 16]);
  }

  // Holds the voice's level from place.pos to end, in integers; the
  // samples closing between are place.k ... kEnd - 1. whole: the open
  // sample has sounded that level since it began.
  template <bool kRight>
  [[gnu::always_inline]] void Hold(ShareBuffer& out, Place& place, N163Cursor<kRight>& voice,
                                   uint32_t end, int kEnd, bool whole) const {
    if (kEnd > place.k) {
      if (!whole) {
        AddHeld(voice.sumLeft, voice.left, grid_.close[place.k] - place.pos);
        if (kRight) AddHeld(voice.sumRight, voice.right, grid_.close[place.k] - place.pos);
        Close(out, place, voice);
      }
      // The samples after it lie whole in the hold.
      if (place.k < kEnd) Share(out, place, place.k, voice.left, voice.right);
      voice.sumLeft = 0;
      if (kRight) voice.sumRight = 0;
      place.k = kEnd;
      place.pos = grid_.close[kEnd - 1];
    }
    AddHeld(voice.sumLeft, voice.left, end - place.pos);
    if (kRight) AddHeld(voice.sumRight, voice.right, end - place.pos);
    place.pos = end;
  }

  // The steps of a voice whose right sums are left alone, for as long as
  // no two fall in one sample and the walk reaches the close after each.
  // Writes and frame steps (cuts) inside a step's sample are taken as the
  // plain loop's spans cut it, for the walk's first step too: in a music
  // driver's burst of writes nearly every sample is cut, and the walks
  // between a voice's own writes are short. whole: the open sample has
  // sounded one level since it began. segment_render_test compares the
  // result with the span-by-span loop's.
  // Returns whether the walk has reached cycle to; otherwise the next step
  // goes the long way.
  //
  // While the timer is a whole number of the step period's last places
  // (2^-shift cycles) below 2^24, every float operation the plain loop
  // does on it is exact: taking a span off it, taking it from a span's
  // length (when what is left is below the period) and taking that from
  // the period. So it is followed in integers, and only the products that
  // go into the sums are formed in floats, as the plain loop forms them.
  // The integers count units of 2^-kUnitShift cycles, finer than any such
  // last place, so that every shift is by a constant.
  [[gnu::noinline]] bool FastSteps(ShareBuffer& out, Place& place, N163Cursor<false>& voice,
                                   const N163WaveLevels*& built, bool whole, uint32_t to) const {
    // A voice left past its wave's end by a shorter length goes back to the
    // start at its next step, which the table does not follow.
    if (place.k == 0 || voice.position >= voice.length) return false;
    // The period lies in [2^(e - 127), 2^(e - 126)) for its biased
    // exponent e, so its last place is 2^(e - 150).
    const int biased = static_cast<int>(std::bit_cast<uint32_t>(voice.stepPeriod) >> 23) & 0xFF;
    const int shift = 150 - biased;
    if (shift < 1 || shift > 30) return false;
    const float scale = std::bit_cast<float>(static_cast<uint32_t>(127 + shift) << 23);
    const float scaled = voice.timer * scale;
    if (!(scaled > 0.0f && scaled < kExactTimer)) return false;
    const auto timerPlaces = static_cast<int32_t>(scaled);
    if (static_cast<float>(timerPlaces) != scaled) return false;
    // Counted in units, the timer, the period and every count below the
    // period that the steps form are whole numbers of the period's last
    // places, fewer than 2^24 of them: a float holds each exactly.
    const int up = kUnitShift - shift;
    const int64_t timer = static_cast<int64_t>(timerPlaces) << up;
    const int64_t period = static_cast<int64_t>(voice.stepPeriod * scale) << up;
    // As every operation is exact, the steps fall exactly a period apart:
    // step is where the next one falls, in units from the segment's start.
    // Each step's span then follows from where it falls, and nothing in one
    // step waits on the last but the open sample, the position in the wave
    // and the share last given. It is kept negated, so that the cycle it
    // falls in is a shift of it: -(-x >> s) rounds x / 2^s up.
    int64_t negStep = -((static_cast<int64_t>(place.pos) << kUnitShift) + timer);
    // The first step goes the long way if the walk ends before the close
    // after it: the table would then be built for nothing.
    const auto firstDue = static_cast<uint32_t>(-(negStep >> kUnitShift));
    if (grid_.close[grid_.FirstCloseFrom(place.k, firstDue)] > to) return false;

    // The walk has no write of the chip's, so the wave stays as built. A
    // current turn that plays from elsewhere plays from a copy; at is where
    // the voice stands in the wave.
    if (built == nullptr) built = &n163WaveCache.For(voice);
    const N163WaveLevels* wave = built;
    N163WaveLevels ownTurn;
    if (!built->PlaysTurn(voice.position, voice.nibble)) {
      ownTurn = *built;
      ownTurn.PlayTurn(voice.position, voice.nibble);
      wave = &ownTurn;
    }
    unsigned at = voice.position;

    const uint32_t* const close = grid_.close;
    int32_t* const steps = out.stepLeft;
    const int64_t* const shortMagic = kShortDivisionMagic.data();
    const float* const cycleUnits = kN163CycleUnits.data();
    uint32_t nextCut = place.nextCut;
    intptr_t k = place.k;  // the open sample
    int32_t shareLeft = place.shareLeft;
    // The level per unit: exact, so that its product with a count of units
    // rounds as the plain loop's product with the span does.
    float leftUnits = static_cast<float>(voice.left) * kUnit;
    int32_t sumLeft = voice.sumLeft;
    // The period is below 2^23 cycles, so the quotients below are found in
    // 32 bits: a count of units over whole cycles is the floor (or
    // ceiling) of its whole cycles over them.
    const int64_t longest = int64_t{grid_.longest} << kUnitShift;
    const auto periodFloor = static_cast<uint32_t>(period >> kUnitShift);
    const auto periodCeil =
        static_cast<uint32_t>((period + (int64_t{1} << kUnitShift) - 1) >> kUnitShift);
    // A later step falls at least skip samples after the open one: the
    // last fell less than a sample before that one's close, and no sample
    // is longer than the grid's longest.
    const intptr_t skip =
        longest > 0 ? std::clamp<intptr_t>(static_cast<intptr_t>(periodFloor / grid_.longest) - 1,
                                           0, kMostCloseSkip)
                    : 0;
    const intptr_t leap = 1 + skip;
    // Nor does it fall more than ceil(period / shortest) samples after the
    // last step's. In a quick walk that is at most two more than the leap,
    // and, as samples are about even, nearly always at most one: one
    // compare then finds its sample, and the search's loop the rare next.
    // A quick walk's period is no shorter than any sample, so no two steps
    // fall in one.
    const bool quick =
        longest > 0 && period >= longest && skip < kMostCloseSkip &&
        static_cast<intptr_t>((periodCeil + grid_.shortest - 1) / grid_.shortest) - leap <= 2;
    intptr_t from = k;  // where the next step's search starts
    // What a step did.
    enum class Took { kStep, kCut, kNone };
    intptr_t cutSample = 0;  // where the step that a cut stopped falls
    // A later step whose sample holds cuts (writes or frame steps) goes the
    // rare way, a call kept out of the loops so that their values stay in
    // registers; it takes the steps after it too while cuts come close.
    // The walk's values back from a rare way's state.
    const auto takeBack = [&](const CutState& state) {
      negStep = state.negStep;
      k = state.k;
      from = k + skip;
      at = state.at;
      shareLeft = state.shareLeft;
      leftUnits = state.leftUnits;
      nextCut = place.nextCut;
    };
    const auto burst = [&](intptr_t kDue, uint32_t due, auto isQuick) {
      CutState state{negStep, k, at, shareLeft, leftUnits};
      const bool more = BurstSteps<decltype(isQuick)::value>(place, to, *wave, steps, period, leap,
                                                             kDue, due, state);
      takeBack(state);
      return more ? Took::kStep : Took::kNone;
    };
    // Takes the next step; first: the walk's place may lie inside the
    // sample, where each later step starts at a close. isQuick: the walk
    // is quick, as above.
    const auto stepOnce = [&](auto first, auto isQuick) __attribute__((always_inline)) {
      const auto due = static_cast<uint32_t>(-(negStep >> kUnitShift));
      // The samples up to three (one in a quick walk) from where the search
      // starts are counted without a branch, which would mispredict and
      // throw away the steps under way; the count goes straight into the
      // index, which is all the next step waits on. A step beyond the grid
      // finds one of its kNoClose guards.
      intptr_t kDue = from + (close[from] < due ? 1 : 0);
      if (!isQuick) kDue += (close[from + 1] < due ? 1 : 0) + (close[from + 2] < due ? 1 : 0);
      while (close[kDue] < due) ++kDue;
      const uint32_t end = close[kDue];
      // A write or frame step before the close: the step goes the rare
      // way, through the cuts.
      if (end > nextCut) {
        if constexpr (first) {
          cutSample = kDue;
          return Took::kCut;
        } else {
          return burst(kDue, due, isQuick);
        }
      }
      // What the second piece takes; a span that holds a second step goes
      // the long way.
      const int64_t rest = (static_cast<int64_t>(end) << kUnitShift) + negStep;
      if (!isQuick && rest >= period) return Took::kNone;
      const uint32_t begin = close[kDue - 1];
      const uint32_t cycles = end - begin;
      // The samples before the one it steps in sound the level whole, and
      // the first of them takes that share.
      bool holds = kDue > k;
      // The voice's level may be from before the wave last changed.
      const int32_t level = first ? voice.left : wave->levels[at];
      if (first && !whole && holds) {
        CloseOpenSample(close, steps, k, shareLeft, sumLeft, level, place.pos);
        holds = kDue > k;
      }
      const int32_t before = holds ? level : shareLeft;  // the share before kDue's
      steps[k] += before - shareLeft;
      // The first piece takes the whole timer; then the voice steps, and
      // the second piece takes the rest of the span. A later step's span is
      // a whole sample, so the first piece is what the second leaves of it.
      // Both pieces are whole numbers of the period's last places, no
      // longer than the period, so a float holds each exactly, and the
      // first is found by a float subtraction that is exact too.
      const auto restUnits = static_cast<float>(rest);
      if (first) {
        if (holds) sumLeft = 0;
        const uint32_t start = std::max(begin, place.pos);
        const int64_t timerAtStart = -((static_cast<int64_t>(start) << kUnitShift) + negStep);
        AddTruncated(sumLeft, leftUnits * static_cast<float>(timerAtStart));
      } else {
        AddTruncated(sumLeft, leftUnits * (cycleUnits[cycles] - restUnits));
      }
      at = wave->next[at];
      leftUnits = wave->units[at];
      AddTruncated(sumLeft, leftUnits * restUnits);
      // The sum is below 2^24 in magnitude, and an exact walk's samples are
      // shorter than 512 cycles, so the count needs no bound of its own.
      const int32_t share = DivideByMagic(sumLeft, shortMagic[cycles], 36);
      steps[kDue] += share - before;
      shareLeft = share;
      sumLeft = 0;
      k = kDue + 1;
      from = kDue + leap;
      negStep -= period;
      return Took::kStep;
    };
    // The first step's rare way.
    const auto stepThroughCuts = [&] {
      CutState state{negStep, k, at, shareLeft, leftUnits};
      const FirstStep firstStep{voice.left, sumLeft, place.pos, whole};
      if (!StepThroughCuts(place, to, *wave, period, steps, cutSample, state, firstStep)) {
        return false;
      }
      sumLeft = 0;  // as after any step
      takeBack(state);
      return true;
    };
    Took took = stepOnce(std::true_type{}, std::false_type{});
    if (took == Took::kCut) took = stepThroughCuts() ? Took::kStep : Took::kNone;
    // Later steps take their cuts themselves.
    if (took == Took::kStep && quick) {
      while (stepOnce(std::false_type{}, std::true_type{}) == Took::kStep) {
      }
    } else if (took == Took::kStep) {
      while (stepOnce(std::false_type{}, std::false_type{}) == Took::kStep) {
      }
    }
    const bool stepped = k != place.k;
    // A step's span ends at a close.
    const uint32_t pos = stepped ? close[k - 1] : place.pos;
    place.pos = pos;
    place.k = static_cast<int>(k);
    place.shareLeft = shareLeft;
    voice.timer = static_cast<float>(-negStep - (static_cast<int64_t>(pos) << kUnitShift)) * kUnit;
    if (stepped) {
      voice.period = voice.stepPeriod;
      voice.nibble = wave->NibbleAt(at);
      voice.sample = N163Cursor<false>::NibbleAt(voice.ram, voice.nibble);
    }
    voice.position = static_cast<uint8_t>(wave->PositionAt(at));
    voice.left = stepped ? wave->levels[at] : voice.left;
    voice.sumLeft = sumLeft;
    return pos == to;
  }

  // A walk's first step falls after the close of its open sample k, which
  // heard other levels before: the sample sounds level from pos to its
  // close after the sums held, and closes with their average. The sum is
  // below 2^24 in magnitude and the sample shorter than 512 cycles.
  [[gnu::always_inline]] static void CloseOpenSample(const uint32_t* close, int32_t* steps,
                                                     intptr_t& k, int32_t& shareLeft, int32_t& sum,
                                                     int32_t level, uint32_t pos) {
    AddHeld(sum, level, close[k] - pos);
    const int32_t closed = DivideShort(sum, close[k] - close[k - 1]);
    steps[k] += closed - shareLeft;
    shareLeft = closed;
    sum = 0;
    ++k;
  }

  // The short path's state between steps, for the steps through cuts.
  struct CutState {
    int64_t negStep;
    intptr_t k;
    unsigned at;
    int32_t shareLeft;
    float leftUnits;
  };

  // Where a walk's first step starts: the level before it (which may be
  // from before the wave last changed), the sums of the open sample, the
  // cycle reached and whether the open sample has sounded that level since
  // it began.
  struct FirstStep {
    int32_t level;
    int32_t sumLeft;
    uint32_t pos;
    bool whole;
  };

  // Takes the short path's first step, past the writes and frame steps
  // (cuts) before the close that ends its sample. Cuts among the samples
  // held whole before the step's cut spans held in integers, from a timer
  // that loses each exactly, so they change nothing; in the step's own
  // sample, those before the step cut off whole cycles of the old level,
  // the first after it the new level's piece, and the rest whole cycles of
  // the new level, as the plain loop renders them. kDue: the sample the
  // step falls in. The step (first) may start inside the sample, after the sums of its earlier
  // cycles, or before it, where the open sample then closes first with its sums' average (unless it
  // held the level whole), just as in FastSteps' own first step. Returns whether it took the step;
  // if not, the place is left as it was.
  [[gnu::noinline]] bool StepThroughCuts(Place& place, uint32_t to, const N163WaveLevels& wave,
                                         int64_t period, int32_t* steps, intptr_t kDue,
                                         CutState& state, const FirstStep& first) const {
    const uint32_t* const close = grid_.close;
    const int64_t step = -state.negStep;  // where the step falls, in units
    if (kDue < 1 || kDue >= grid_.count) return false;
    const uint32_t begin = close[kDue - 1];
    const uint32_t end = close[kDue];
    const int64_t rest = (static_cast<int64_t>(end) << kUnitShift) - step;
    if (to < end || rest >= period) return false;
    if (place.nextCut <= begin) PassCutsTo(place, begin, to);
    const int32_t level = first.level;
    int32_t sum = 0;
    uint32_t start = begin;  // where the sample's pieces from here on start
    int32_t open = first.sumLeft;
    bool holds = kDue > state.k;
    if (!first.whole && holds) {
      CloseOpenSample(close, steps, state.k, state.shareLeft, open, level, first.pos);
      holds = kDue > state.k;
    }
    if (!holds) {
      sum = open;
      start = std::max(begin, first.pos);
    }
    uint32_t lastBefore = start;  // the last cut before the step, or the span's start
    uint32_t firstAfter = end;    // the first at or after it, or the span's end
    for (; place.nextCut < end; PassCut(place, to)) {
      const uint32_t cut = place.nextCut;
      if ((static_cast<int64_t>(cut) << kUnitShift) < step) {
        lastBefore = cut;
      } else if (firstAfter == end) {
        firstAfter = cut;
      }
    }
    const unsigned next = wave.next[state.at];
    AddHeld(sum, level, lastBefore - start);
    AddTruncated(sum, state.leftUnits * static_cast<float>(step - (static_cast<int64_t>(lastBefore)
                                                                   << kUnitShift)));
    AddTruncated(sum,
                 wave.units[next] *
                     static_cast<float>((static_cast<int64_t>(firstAfter) << kUnitShift) - step));
    AddHeld(sum, wave.levels[next], end - firstAfter);
    const int32_t before = kDue > state.k ? level : state.shareLeft;
    steps[state.k] += before - state.shareLeft;
    const int32_t share = DivideShort(sum, end - begin);
    steps[kDue] += share - before;
    state = CutState{state.negStep - period, kDue + 1, next, share, wave.units[next]};
    return true;
  }

  // Takes the short path's later steps through a burst of writes and
  // frame steps (cuts), from one in sample kDue, due its first cycle at or
  // after the step, whose sample a cut lies in: cuts before a step cut off
  // whole cycles of the old level, the first after it the new level's
  // piece, and the rest whole cycles of the new level, as the plain loop
  // renders them, so only the two cuts around a step count; cuts in the
  // samples held whole before it change nothing (see StepThroughCuts).
  // Each step finds those two in the pass that takes it past the cuts
  // before its close, as PassCut would pass them. It goes on until the next
  // cut lies a few samples past the next step, and returns whether the walk
  // goes on; if not, the step it stopped at is left untaken. kQuick: the
  // walk is quick, as in FastSteps.
  template <bool kQuick>
  [[gnu::noinline]] bool BurstSteps(Place& place, uint32_t to, const N163WaveLevels& wave,
                                    int32_t* steps, int64_t period, intptr_t leap, intptr_t kDue,
                                    uint32_t due, CutState& state) const {
    const uint32_t* const close = grid_.close;
    int64_t negStep = state.negStep;
    intptr_t k = state.k;
    unsigned at = state.at;
    int32_t shareLeft = state.shareLeft;
    float leftUnits = state.leftUnits;
    const uint32_t* cut = cut_ + place.w;  // the next cut not passed
    bool more = true;
    for (;;) {
      const uint32_t end = close[kDue];
      // The walk may end before the close, and a step in a walk that is not
      // quick may not be its sample's last.
      if (end > to || (!kQuick && (static_cast<int64_t>(end) << kUnitShift) + negStep >= period)) {
        more = false;
        break;
      }
      const uint32_t begin = close[kDue - 1];
      // Every cut passed before lies at or before begin.
      const uint32_t* const unpassed = cut;
      while (*cut < due) ++cut;
      const uint32_t lastBefore = cut > unpassed ? std::max(begin, cut[-1]) : begin;
      const uint32_t firstAfter = std::min(end, *cut);
      while (*cut < end) ++cut;
      const int64_t step = -negStep;
      const int32_t level = wave.levels[at];
      int32_t sum = 0;
      AddHeld(sum, level, lastBefore - begin);
      AddTruncated(sum, leftUnits * static_cast<float>(
                                        step - (static_cast<int64_t>(lastBefore) << kUnitShift)));
      at = wave.next[at];
      leftUnits = wave.units[at];
      AddTruncated(sum, leftUnits * static_cast<float>(
                                        (static_cast<int64_t>(firstAfter) << kUnitShift) - step));
      AddHeld(sum, wave.levels[at], end - firstAfter);
      const int32_t before = kDue > k ? level : shareLeft;
      steps[k] += before - shareLeft;
      const int32_t share = DivideShort(sum, end - begin);
      steps[kDue] += share - before;
      shareLeft = share;
      k = kDue + 1;
      negStep -= period;
      due = static_cast<uint32_t>(-(negStep >> kUnitShift));
      if (*cut >= due + 4 * grid_.longest) break;
      // The next step's sample, found as FastSteps finds it.
      const intptr_t from = kDue + leap;
      kDue = from + (close[from] < due ? 1 : 0);
      if (!kQuick) kDue += (close[from + 1] < due ? 1 : 0) + (close[from + 2] < due ? 1 : 0);
      while (close[kDue] < due) ++kDue;
    }
    const auto w = static_cast<int>(cut - cut_);
    if (w != place.w) {
      place.w = w;
      place.lastCut = cut[-1];
      place.nextCut = NextCut(w, to);
    }
    state = CutState{negStep, k, at, shareLeft, leftUnits};
    return more;
  }

  // A walk in stereo works on copies of the place and the voice, which the
  // compiler can keep in registers, and hands them back at the end. In mono
  // the short path takes them where they are: a copy loaded whole just
  // after its fields were stored one by one would wait on those stores.
  template <bool kRight>
  void WalkStepByStep(ShareBuffer& out, Place& placeHeld, N163Cursor<kRight>& voiceHeld,
                      uint32_t to) const {
    if constexpr (kRight) {
      Place place = placeHeld;
      N163Cursor<kRight> voice = voiceHeld;
      WalkSteps(out, place, voice, to);
      placeHeld = place;
      voiceHeld = voice;
    } else {
      WalkSteps(out, placeHeld, voiceHeld, to);
    }
  }

  template <bool kRight>
  [[gnu::always_inline]] void WalkSteps(ShareBuffer& out, Place& place, N163Cursor<kRight>& voice,
                                        uint32_t to) const {
    const uint32_t* const close = grid_.close;
    bool whole = false;  // whether the open sample has sounded one level since it began
    const N163WaveLevels* wave = nullptr;  // the voice's, once a step needs it
    for (;;) {
      if constexpr (!kRight) {
        if (exact_ && FastSteps(out, place, voice, wave, whole, to)) break;
      }
      // The spans that end less than need cycles from here end before the
      // step; without that guarantee, every span is rendered in floats.
      const uint32_t need = exact_ && voice.timer < kExactTimer ? CyclesUntil(voice.timer) : 0;
      if (need > to - place.pos) break;
      // The span in which the step falls: from the last cut before due to
      // the first at or after it.
      const uint32_t due = place.pos + std::max(need, 1u);
      int kDue = place.k;
      while (close[kDue] < due) ++kDue;
      while (place.nextCut < due) PassCut(place, to);
      uint32_t start = std::max(place.lastCut, place.pos);
      if (kDue > place.k) start = std::max(start, close[kDue - 1]);
      const uint32_t end = std::min(close[kDue], place.nextCut);
      if (start > place.pos) {
        const uint32_t held = start - place.pos;
        Hold(out, place, voice, start, kDue, whole);
        voice.timer -= static_cast<float>(held);
      }
      if (need != 0) {
        voice.RenderStep(static_cast<float>(end - start));
      } else {
        voice.Render(static_cast<float>(end - start));
      }
      place.pos = end;
      whole = close[place.k] == end;
      if (whole) Close(out, place, voice);
      if (end == to) break;
    }
    if (place.pos < to) {
      const uint32_t held = to - place.pos;
      Hold(out, place, voice, to, grid_.FirstCloseFrom(place.k, to + 1), whole);
      voice.timer -= static_cast<float>(held);
    }
  }

  const SampleGrid& grid_;
  const SegmentWrites& writes_;
  const int16_t* const own_;
  const int16_t* const ownEnd_;
  ShareBuffer* const* out_;
  const uint32_t* const cut_;  // of writes, by index
  Track tracks_[8];
  bool exact_;
};

}  // namespace brimtone
