#pragma once

#include <cstdint>

#include "sound/render/level_sink.h"
#include "sound/render/sample_divider.h"

// A segment is a run of the render of up to kSegmentSamples output samples,
// through a few frame-sequencer steps. Its samples are laid out first; then
// each voice, in its own loop (stopping only at the held-back writes and
// the frame steps that change it), turns its stretches of constant level
// into its share of each sample, sum / h, as the mixer would have divided
// it. A level held over a whole sample adds exactly itself, so a stretch
// costs the same however many samples it covers.
namespace brimtone {

inline constexpr int kSegmentSamples = 1024;

// Where close[count] stands: past every cycle, so that a walk reaching the
// last sample needs no count of its own.
inline constexpr uint32_t kNoClose = UINT32_MAX;
// How far a search may leap ahead of a sample before it looks.
inline constexpr int kMostCloseSkip = 64;
inline constexpr int kCloseGuards = 3 + kMostCloseSkip;

struct SampleGrid {
  int count;        // samples that close in the segment
  uint32_t length;  // cycles
  // Cycle (from the segment's start, 1..length) at which sample k closes;
  // close[count] and the kCloseGuards - 1 after it are kNoClose, so that a
  // search may leap up to kMostCloseSkip samples and look a few ahead
  // without a check.
  uint32_t close[kSegmentSamples + kCloseGuards];
  // The cycles the first sample's sums cover (at least 1): its own in the
  // segment and what was held before it. Each later one covers its own.
  int32_t firstCycles;
  // Samples per cycle in units of 2^-32, rounded down and at most one (a
  // sample closes at most once a cycle), for a first guess at where a
  // cycle falls.
  uint64_t samplesPerCycle;
  // No sample after the first is shorter than shortest cycles or longer
  // than longest (both 0 when there is none).
  uint32_t shortest;
  uint32_t longest;

  int32_t Cycles(int k) const {
    return k == 0 ? firstCycles : static_cast<int32_t>(close[k] - close[k - 1]);
  }

  // The first sample from k on that closes at or after cycle end. Samples
  // close evenly, so a guess from the rate is at most a step off: the one
  // after the last whole sample period from the first close. Taken from
  // there rather than from close[k], the guess waits on no search before.
  [[gnu::always_inline]] int FirstCloseFrom(int k, uint32_t end) const {
    return close[k] >= end ? k : FirstCloseAfter(k, end);
  }
  // The same when sample k closes before end.
  [[gnu::always_inline]] int FirstCloseAfter(int k, uint32_t end) const {
    return Rate().FirstCloseAfter(k, end);
  }

  // What the guess reads besides the closes: a copy that a loop storing
  // into shares keeps in registers, where the grid's own fields would be
  // read again after every store.
  struct CloseRate {
    const uint32_t* close;
    uint32_t firstClose;
    uint64_t samplesPerCycle;
    int count;

    [[gnu::always_inline]] int FirstCloseAfter(int k, uint32_t end) const {
      const uint64_t ahead = (uint64_t{end - firstClose} * samplesPerCycle) >> 32;
      int guess = ahead < static_cast<uint64_t>(count) ? 1 + static_cast<int>(ahead) : count;
      while (guess > k && close[guess - 1] >= end) --guess;
      while (close[guess] < end) ++guess;
      return guess;
    }
    // The same for an end within the segment, where a guess is never past
    // the guards, when some sample closes before end, which stops the walk
    // back.
    [[gnu::always_inline]] int FirstCloseWithin(uint32_t end) const {
      const uint64_t ahead = (uint64_t{end - firstClose} * samplesPerCycle) >> 32;
      int guess = 1 + static_cast<int>(ahead);
      while (close[guess - 1] >= end) --guess;
      while (close[guess] < end) ++guess;
      return guess;
    }
  };
  [[gnu::always_inline]] CloseRate Rate() const {
    return {close, close[0], samplesPerCycle, count};
  }
};

// A group of channels' shares of a segment's samples, kept as the change
// from one sample to the next: sample k hears the sum of step[0..k]. A level
// held over many samples is then one entry, however many samples it covers.
struct ShareBuffer {
  int32_t stepLeft[kSegmentSamples];
  int32_t stepRight[kSegmentSamples];

  void Clear(int count, bool stereo) {
    for (int k = 0; k < count; ++k) stepLeft[k] = 0;
    if (!stereo) return;
    for (int k = 0; k < count; ++k) stepRight[k] = 0;
  }
};

// Where a voice's walk through a segment's samples stands: the next sample
// to close, the cycle reached, the sums of the sample open and the share
// last given.
struct WalkState {
  int k = 0;
  uint32_t pos = 0;
  int32_t sumLeft = 0;
  int32_t sumRight = 0;
  int32_t shareLeft = 0;
  int32_t shareRight = 0;

  // Sample j, and those after it until the next share, hear (left, right).
  template <bool kStereo>
  [[gnu::always_inline]] void Share(ShareBuffer& out, int j, int32_t left, int32_t right) {
    out.stepLeft[j] += left - shareLeft;
    shareLeft = left;
    if (kStereo) {
      out.stepRight[j] += right - shareRight;
      shareRight = right;
    }
  }

  // Closes sample k, which hears (left, right).
  template <bool kStereo>
  [[gnu::always_inline]] void CloseAs(ShareBuffer& out, int32_t left, int32_t right) {
    Share<kStereo>(out, k, left, right);
    sumLeft = 0;
    sumRight = 0;
    ++k;
  }

  // Closes sample k with the sums held so far.
  template <bool kStereo>
  [[gnu::always_inline]] void Close(const SampleGrid& grid, ShareBuffer& out) {
    const SampleDivider& h = DividerFor(grid.Cycles(k));
    CloseAs<kStereo>(out, h.Divide(sumLeft), kStereo ? h.Divide(sumRight) : 0);
  }

  // A stretch of cycles at (left, right): the samples that close within
  // it, or at its start, are closed and shared, and record(from, to) hears
  // of each run of them closed.
  template <bool kStereo, typename Record>
  [[gnu::always_inline]] void Walk(const SampleGrid& grid, ShareBuffer& out, int32_t left,
                                   int32_t right, uint32_t cycles, Record record) {
    // A sample closing where the last stretch ended closes only now, after
    // the voice has moved on at that cycle, as the mixer saw it.
    if (grid.close[k] == pos) {
      record(k, k + 1);
      Close<kStereo>(grid, out);
    }
    const uint32_t end = pos + cycles;
    if (grid.close[k] < end) {
      Add<kStereo>(left, right, grid.close[k] - pos);
      record(k, k + 1);
      Close<kStereo>(grid, out);
      // Whole samples at one level average to exactly that level.
      const int whole = grid.FirstCloseFrom(k, end);
      if (whole > k) {
        Share<kStereo>(out, k, left, right);
        record(k, whole);
        k = whole;
      }
      pos = grid.close[k - 1];
    }
    Add<kStereo>(left, right, end - pos);
    pos = end;
  }

  // In mono only sumLeft is heard, and the right levels are nearly always
  // the left ones. While a loop walks, sumRight is then kept as its
  // difference from sumLeft, which only a stretch whose right level differs
  // from its left changes; a close clears both sums and so the difference.
  template <bool kStereo>
  void BeginLoop() {
    if (!kStereo) sumRight = Wrapped(static_cast<uint32_t>(sumRight) - sumLeft);
  }
  template <bool kStereo>
  void EndLoop() {
    if (!kStereo) sumRight = Wrapped(static_cast<uint32_t>(sumRight) + sumLeft);
  }
  // Within a loop, as SumSink::Hold.
  template <bool kStereo>
  [[gnu::always_inline]] void Add(int32_t left, int32_t right, uint32_t cycles) {
    if (kStereo) {
      SumSink{sumLeft, sumRight}.Hold(left, right, cycles);
      return;
    }
    AddHeld(sumLeft, left, cycles);
    if (right != left) [[unlikely]] {
      AddHeld(sumRight, Wrapped(static_cast<uint32_t>(right) - static_cast<uint32_t>(left)),
              cycles);
    }
  }

 private:
  static int32_t Wrapped(uint32_t sum) { return static_cast<int32_t>(sum); }
};

// One voice's way through a segment's samples: a level sink whose Hold calls
// must together cover the segment, after which Finish hands back the sums of
// the sample left open. With kGain, each sample also records the DMC's
// gainIndex as it stands when the sample closes.
template <bool kStereo, bool kGain = false>
class SampleWalker {
 public:
  SampleWalker(const SampleGrid& grid, ShareBuffer& out, int32_t sumLeft, int32_t sumRight,
               const uint8_t* gainIndex = nullptr, uint8_t* gainOut = nullptr)
      : grid_(grid), out_(out), gainIndex_(gainIndex), gainOut_(gainOut) {
    s_.sumLeft = sumLeft;
    s_.sumRight = sumRight;
  }

  void Hold(int32_t left, int32_t right, uint32_t n) {
    s_.BeginLoop<kStereo>();
    s_.Walk<kStereo>(grid_, out_, left, right, n, [this](int from, int to) { Record(from, to); });
    s_.EndLoop<kStereo>();
  }

  // The whole segment at one level, as the walker's only Hold. Only the
  // first sample records a gainIndex: it holds for all of them.
  void HoldAll(int32_t left, int32_t right) {
    if (grid_.count == 0) {
      Add(left, right, grid_.length);
      s_.pos = grid_.length;
      return;
    }
    // The first sample also averages what the voice held before the segment;
    // when that was the same level, it is the level too.
    // (Below 32768 cycles the level times the cycles cannot wrap.)
    const int32_t h = grid_.firstCycles;
    Add(left, right, grid_.close[0]);
    if (h <= 32768 && SumOf(left, h) == s_.sumLeft && SumOf(right, h) == s_.sumRight) {
      if (left != 0 || right != 0) s_.Share<kStereo>(out_, 0, left, right);
      Record(0, 1);
      s_.sumLeft = 0;
      s_.sumRight = 0;
    } else {
      Close();
      if (grid_.count > 1) s_.Share<kStereo>(out_, 1, left, right);
    }
    s_.k = grid_.count;
    Add(left, right, grid_.length - grid_.close[s_.k - 1]);
    s_.pos = grid_.length;
  }

  // For a voice that moves in stretches of one level, as Hold for each of
  // them: next(left, right, limit) gives the levels of the next stretch and
  // returns its cycles, at most limit, and is called until n cycles are
  // covered. The walk's state stays in locals, out of reach of the stores
  // to the shares.
  template <typename Next>
  void Stretches(uint32_t n, Next next) {
    static_assert(!kGain);
    WalkState local = s_;
    local.BeginLoop<kStereo>();
    while (n != 0) {
      int32_t left;
      int32_t right;
      const uint32_t cycles = next(left, right, n);
      n -= cycles;
      local.Walk<kStereo>(grid_, out_, left, right, cycles, [](int, int) {});
    }
    local.EndLoop<kStereo>();
    s_ = local;
  }

  // Whether WalkSpaced may take a voice whose level changes at least
  // spacing cycles apart: every sample after the first must be no longer
  // than that, and short enough for DivideShort.
  static constexpr bool kWalksSpaced = !kStereo && !kGain;
  bool TakesSpaced(uint32_t spacing) const {
    return grid_.longest > 0 && grid_.longest < static_cast<uint32_t>(kShortCounts) &&
           spacing >= grid_.longest;
  }

  // For such a voice, with 16-bit levels and its right levels the left
  // ones, over the next n cycles: level is held from here and changes in
  // toChange cycles (at least 1); schedule.Cross(level) crosses a change,
  // turns level into the one that follows it and returns the cycles to the
  // next change. toChange is left as the cycles from the end to the next
  // change. The schedule is worked on as a copy, which stays in registers.
  //
  // As no two changes fall in one sample, a sample a change falls in
  // closes before the next change: its share follows at once from the two
  // levels, and the samples up to it hear the old level whole. Each change
  // then costs one search and one division, with nothing carried but the
  // share last given. Only the changes in the samples open at the start
  // and at the end go the general way, where the sums may hold other
  // levels or a write may come before the close.
  template <typename Schedule>
  void WalkSpaced(uint32_t n, int32_t level, uint32_t& toChange, Schedule& scheduleHeld) {
    static_assert(kWalksSpaced);
    const SampleGrid& grid = grid_;
    Schedule schedule = scheduleHeld;
    WalkState local = s_;
    local.BeginLoop<kStereo>();
    const uint32_t end = local.pos + n;
    uint32_t change = local.pos + toChange;  // in cycles from the segment's start
    const auto walk = [&](uint32_t to) __attribute__((always_inline)) {
      local.Walk<kStereo>(grid, out_, level, level, to - local.pos, [](int, int) {});
    };
    const auto cross = [&]() __attribute__((always_inline)) {
      walk(change);
      change += schedule.Cross(level);
    };
    // Up to the first close after which the next change falls.
    while (change <= grid.close[local.k] && change <= end) cross();
    if (change > grid.close[local.k] && grid.close[local.k] <= end) {
      if (grid.close[local.k] > local.pos) walk(grid.close[local.k]);
      local.Close<kStereo>(grid, out_);
      const uint32_t* const close = grid.close;
      const SampleGrid::CloseRate rate = grid.Rate();
      int32_t* const steps = out_.stepLeft;
      int k = local.k;
      int32_t shareLeft = local.shareLeft;
      while (change <= end) {
        // Guessed from the rate, so that no search waits on the one before;
        // sample k - 1 closes before the change.
        const int kDue = rate.FirstCloseWithin(change);
        const uint32_t closeDue = close[kDue];
        if (closeDue > end) break;
        const uint32_t openDue = close[kDue - 1];
        int32_t after = level;
        const uint32_t spacing = schedule.Cross(after);
        // Below 2^24 in magnitude: 16-bit levels over fewer than 512 cycles.
        const auto sum = static_cast<int32_t>(static_cast<uint32_t>(level) * (change - openDue) +
                                              static_cast<uint32_t>(after) * (closeDue - change));
        const int32_t share = DivideShort(sum, closeDue - openDue);
        steps[k] += level - shareLeft;
        steps[kDue] += share - level;
        shareLeft = share;
        k = kDue + 1;
        level = after;
        change += spacing;
      }
      local.k = k;
      local.pos = close[k - 1];
      local.shareLeft = shareLeft;
      // The next change lies past the sample open now, which closes after
      // the end.
      if (change <= end) cross();
    }
    if (end > local.pos) walk(end);
    local.EndLoop<kStereo>();
    s_ = local;
    scheduleHeld = schedule;
    toChange = change - end;
  }

  // For a voice that moves faster than samples close: its own renderer,
  // render(m), adds m cycles into sumLeft and sumRight, and is called once
  // per piece between closes over the next n cycles.
  template <typename Render>
  void InPieces(int32_t& sumLeft, int32_t& sumRight, uint32_t n, Render render) {
    CloseDue();
    const uint32_t end = s_.pos + n;
    sumLeft = s_.sumLeft;
    sumRight = s_.sumRight;
    while (grid_.close[s_.k] < end) {
      render(grid_.close[s_.k] - s_.pos);
      s_.pos = grid_.close[s_.k];
      s_.sumLeft = sumLeft;
      s_.sumRight = sumRight;
      Close();
      sumLeft = 0;
      sumRight = 0;
    }
    render(end - s_.pos);
    s_.pos = end;
    s_.sumLeft = sumLeft;
    s_.sumRight = sumRight;
  }

  // For a voice at one level that sounds only part of the time, faster
  // than samples close: sounding(m) tells how many of the next m cycles it
  // sounds, and is called once per piece between closes over the next n
  // cycles.
  template <typename Sounding>
  void InCounts(int32_t left, int32_t right, uint32_t n, Sounding sounding) {
    static_assert(!kGain);
    CloseDue();
    const SampleGrid& grid = grid_;
    ShareBuffer& out = out_;
    WalkState local = s_;
    local.BeginLoop<kStereo>();
    const uint32_t end = local.pos + n;
    // In mono, with a 16-bit level the same on both sides and samples short
    // enough for DivideShort, every sample after the first close starts with
    // empty sums: its sum is the level times its sounding cycles, below
    // 2^24 in magnitude, and its share that over its cycles, as the loop
    // below would close it. sample_walker_test's mono walks against stereo
    // ones and segment_render_test's short noise periods compare the two.
    if constexpr (kWalksSpaced) {
      if (left == right && left >= INT16_MIN && left <= INT16_MAX &&
          grid.longest < static_cast<uint32_t>(kShortCounts) && grid.close[local.k] < end) {
        local.Add<kStereo>(left, right, sounding(grid.close[local.k] - local.pos));
        local.pos = grid.close[local.k];
        local.Close<kStereo>(grid, out);
        const uint32_t* const close = grid.close;
        int32_t* const steps = out.stepLeft;
        int k = local.k;
        uint32_t pos = local.pos;
        int32_t shareLeft = local.shareLeft;
        while (close[k] < end) {
          const uint32_t sounded = sounding(close[k] - pos);
          const int32_t share = DivideShort(
              static_cast<int32_t>(static_cast<uint32_t>(left) * sounded), close[k] - close[k - 1]);
          steps[k] += share - shareLeft;
          shareLeft = share;
          pos = close[k];
          ++k;
        }
        local.k = k;
        local.pos = pos;
        local.shareLeft = shareLeft;
      }
    }
    while (grid.close[local.k] < end) {
      local.Add<kStereo>(left, right, sounding(grid.close[local.k] - local.pos));
      local.pos = grid.close[local.k];
      local.Close<kStereo>(grid, out);
    }
    local.Add<kStereo>(left, right, sounding(end - local.pos));
    local.pos = end;
    local.EndLoop<kStereo>();
    s_ = local;
  }

  // Closes a sample that is due at the current cycle, before the voice's
  // settings change there.
  void Settle() { CloseDue(); }

  void Finish(int32_t& sumLeft, int32_t& sumRight) {
    CloseDue();
    sumLeft = s_.sumLeft;
    sumRight = s_.sumRight;
  }

 private:
  // Both sums run in mono too, as the voice's own would.
  void Add(int32_t left, int32_t right, uint32_t cycles) {
    SumSink{s_.sumLeft, s_.sumRight}.Hold(left, right, cycles);
  }

  static int32_t SumOf(int32_t level, int32_t cycles) {
    return static_cast<int32_t>(static_cast<uint32_t>(level) * static_cast<uint32_t>(cycles));
  }

  void Record(int from, int to) {
    if (kGain) {
      for (int k = from; k < to; ++k) gainOut_[k] = *gainIndex_;
    }
  }

  // Closes sample k with the sums held so far.
  [[gnu::always_inline]] void Close() {
    Record(s_.k, s_.k + 1);
    s_.Close<kStereo>(grid_, out_);
  }

  void CloseDue() {
    if (grid_.close[s_.k] == s_.pos) Close();
  }

  const SampleGrid& grid_;
  ShareBuffer& out_;
  const uint8_t* gainIndex_;
  uint8_t* gainOut_;
  WalkState s_;
};

// A walker takes a voice's stretches with its state in locals.
template <bool kStereo, typename Next>
void HoldStretches(SampleWalker<kStereo>& walker, uint32_t n, Next next) {
  walker.Stretches(n, next);
}

}  // namespace brimtone
