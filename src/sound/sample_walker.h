#pragma once

#include <cstdint>

#include "sound/level_sink.h"
#include "sound/sample_divider.h"

// A segment is a run of the render up to an output sample, a
// frame-sequencer step or the end of the render. Its samples are laid out
// first; then each voice, in its own loop (stopping only at the held-back
// writes that change it), turns its stretches of constant level into its
// share of each sample, sum / h, as the mixer would have divided it. A level
// held over a whole sample adds exactly itself, so a stretch costs the same
// however many samples it covers.
namespace brimtone {

inline constexpr int kSegmentSamples = 512;

struct SampleGrid {
  int count;        // samples that close in the segment
  uint32_t length;  // cycles
  // Cycle (from the segment's start, 1..length) at which sample k closes.
  uint32_t close[kSegmentSamples];
  // The cycles the first sample's sums cover (at least 1): its own in the
  // segment and what was held before it. Each later one covers its own.
  int32_t firstCycles;
  double samplesPerCycle;  // for a first guess at where a cycle falls

  int32_t Cycles(int k) const {
    return k == 0 ? firstCycles : static_cast<int32_t>(close[k] - close[k - 1]);
  }

  // The first sample from k on that closes at or after cycle end. Samples
  // close evenly, so a guess from the rate is at most a step off: the one
  // after the last whole sample period from close[k].
  int FirstCloseFrom(int k, uint32_t end) const {
    if (k == count || close[k] >= end) return k;
    auto guess = static_cast<int>(static_cast<double>(end - close[k]) * samplesPerCycle) + k + 1;
    if (guess > count) guess = count;
    while (guess > k && close[guess - 1] >= end) --guess;
    while (guess < count && close[guess] < end) ++guess;
    return guess;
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

// One voice's way through a segment's samples: a level sink whose Hold calls
// must together cover the segment, after which Finish hands back the sums of
// the sample left open. With kGain, each sample also records the DMC's
// gainIndex as it stands when the sample closes.
template <bool kStereo, bool kGain = false>
class SampleWalker {
 public:
  SampleWalker(const SampleGrid& grid, ShareBuffer& out, int32_t sumLeft, int32_t sumRight,
               const uint8_t* gainIndex = nullptr, uint8_t* gainOut = nullptr)
      : grid_(grid),
        out_(out),
        sumLeft_(sumLeft),
        sumRight_(sumRight),
        gainIndex_(gainIndex),
        gainOut_(gainOut) {}

  void Hold(int32_t left, int32_t right, uint32_t n) {
    // A sample closing where the last stretch ended closes only now, after
    // the voice has moved on at that cycle, as the mixer saw it.
    CloseDue();
    const uint32_t end = pos_ + n;
    if (k_ < grid_.count && grid_.close[k_] < end) {
      Add(left, right, grid_.close[k_] - pos_);
      Close();
      // Whole samples at one level average to exactly that level.
      const int whole = grid_.FirstCloseFrom(k_, end);
      if (whole > k_) {
        Share(k_, left, right);
        Record(k_, whole);
        k_ = whole;
      }
      pos_ = grid_.close[k_ - 1];
    }
    Add(left, right, end - pos_);
    pos_ = end;
  }

  // The whole segment at one level, as the walker's only Hold. Only the
  // first sample records a gainIndex: it holds for all of them.
  void HoldAll(int32_t left, int32_t right) {
    if (grid_.count == 0) {
      Add(left, right, grid_.length);
      pos_ = grid_.length;
      return;
    }
    // The first sample also averages what the voice held before the segment;
    // when that was the same level, it is the level too.
    // (Below 32768 cycles the level times the cycles cannot wrap.)
    const int32_t h = grid_.firstCycles;
    Add(left, right, grid_.close[0]);
    if (h <= 32768 && SumOf(left, h) == sumLeft_ && SumOf(right, h) == sumRight_) {
      if (left != 0 || right != 0) Share(0, left, right);
      Record(0, 1);
      sumLeft_ = 0;
      sumRight_ = 0;
    } else {
      Close();
      if (grid_.count > 1) Share(1, left, right);
    }
    k_ = grid_.count;
    Add(left, right, grid_.length - grid_.close[k_ - 1]);
    pos_ = grid_.length;
  }

  // For a voice that moves in stretches of one level, as Hold for each of
  // them: next(left, right, limit) gives the levels of the next stretch and
  // returns its cycles, at most limit (0 for none), and is called until n
  // cycles are covered. The walk's state stays in locals, out of reach of
  // the stores to the shares.
  template <typename Next>
  void Stretches(uint32_t n, Next next) {
    static_assert(!kGain);
    const uint32_t* const close = grid_.close;
    const int count = grid_.count;
    Local local = Save();
    auto& [k, pos, sumLeft, sumRight, shareLeft, shareRight] = local;
    // (The lambdas name the fields: not every compiler lets them capture
    // structured bindings.)
    auto share = [&](int j, int32_t left, int32_t right) {
      out_.stepLeft[j] += left - local.shareLeft;
      local.shareLeft = left;
      if (kStereo) {
        out_.stepRight[j] += right - local.shareRight;
        local.shareRight = right;
      }
    };
    auto closeSample = [&] {
      const SampleDivider& h = DividerFor(grid_.Cycles(local.k));
      share(local.k, h.Divide(local.sumLeft), kStereo ? h.Divide(local.sumRight) : 0);
      local.sumLeft = 0;
      local.sumRight = 0;
      ++local.k;
    };
    while (n != 0) {
      int32_t left;
      int32_t right;
      const uint32_t cycles = next(left, right, n);
      n -= cycles;
      if (k < count && close[k] == pos) closeSample();
      const uint32_t end = pos + cycles;
      if (k < count && close[k] < end) {
        SumSink{sumLeft, sumRight}.Hold(left, right, close[k] - pos);
        closeSample();
        const int whole = grid_.FirstCloseFrom(k, end);
        if (whole > k) {
          share(k, left, right);
          k = whole;
        }
        pos = close[k - 1];
      }
      SumSink{sumLeft, sumRight}.Hold(left, right, end - pos);
      pos = end;
    }
    Restore(local);
  }

  // For a voice that moves faster than samples close: its own renderer,
  // render(m), adds m cycles into sumLeft and sumRight, and is called once
  // per piece between closes over the next n cycles.
  template <typename Render>
  void InPieces(int32_t& sumLeft, int32_t& sumRight, uint32_t n, Render render) {
    CloseDue();
    const uint32_t end = pos_ + n;
    sumLeft = sumLeft_;
    sumRight = sumRight_;
    while (k_ < grid_.count && grid_.close[k_] < end) {
      render(grid_.close[k_] - pos_);
      pos_ = grid_.close[k_];
      sumLeft_ = sumLeft;
      sumRight_ = sumRight;
      Close();
      sumLeft = 0;
      sumRight = 0;
    }
    render(end - pos_);
    pos_ = end;
    sumLeft_ = sumLeft;
    sumRight_ = sumRight;
  }

  // For a voice at one level that sounds only part of the time, faster
  // than samples close: sounding(m) tells how many of the next m cycles it
  // sounds, and is called once per piece between closes over the next n
  // cycles.
  template <typename Sounding>
  void InCounts(int32_t left, int32_t right, uint32_t n, Sounding sounding) {
    static_assert(!kGain);
    CloseDue();
    const uint32_t end = pos_ + n;
    const uint32_t* const close = grid_.close;
    const int count = grid_.count;
    Local local = Save();
    auto& [k, pos, sumLeft, sumRight, shareLeft, shareRight] = local;
    for (; k < count && close[k] < end; ++k) {
      SumSink{sumLeft, sumRight}.Hold(left, right, sounding(close[k] - pos));
      pos = close[k];
      const SampleDivider& h = DividerFor(grid_.Cycles(k));
      const int32_t shareNow = h.Divide(sumLeft);
      out_.stepLeft[k] += shareNow - shareLeft;
      shareLeft = shareNow;
      if (kStereo) {
        const int32_t rightNow = h.Divide(sumRight);
        out_.stepRight[k] += rightNow - shareRight;
        shareRight = rightNow;
      }
      sumLeft = 0;
      sumRight = 0;
    }
    SumSink{sumLeft, sumRight}.Hold(left, right, sounding(end - pos));
    pos = end;
    Restore(local);
  }

  // Closes a sample that is due at the current cycle, before the voice's
  // settings change there.
  void Settle() { CloseDue(); }

  void Finish(int32_t& sumLeft, int32_t& sumRight) {
    CloseDue();
    sumLeft = sumLeft_;
    sumRight = sumRight_;
  }

 private:
  // The walk's state, copied into locals for a loop over many stretches, so
  // that it stays out of reach of the stores to the shares.
  struct Local {
    int k;
    uint32_t pos;
    int32_t sumLeft, sumRight;
    int32_t shareLeft, shareRight;
  };
  Local Save() const { return {k_, pos_, sumLeft_, sumRight_, shareLeft_, shareRight_}; }
  void Restore(const Local& local) {
    k_ = local.k;
    pos_ = local.pos;
    sumLeft_ = local.sumLeft;
    sumRight_ = local.sumRight;
    shareLeft_ = local.shareLeft;
    shareRight_ = local.shareRight;
  }

  // Both sums run in mono too, as the voice's own would.
  void Add(int32_t left, int32_t right, uint32_t cycles) {
    SumSink{sumLeft_, sumRight_}.Hold(left, right, cycles);
  }

  static int32_t SumOf(int32_t level, int32_t cycles) {
    return static_cast<int32_t>(static_cast<uint32_t>(level) * static_cast<uint32_t>(cycles));
  }

  // Sample k, and those after it until the next share, hear (left, right).
  void Share(int k, int32_t left, int32_t right) {
    out_.stepLeft[k] += left - shareLeft_;
    shareLeft_ = left;
    if (kStereo) {
      out_.stepRight[k] += right - shareRight_;
      shareRight_ = right;
    }
  }

  void Record(int from, int to) {
    if (kGain) {
      for (int k = from; k < to; ++k) gainOut_[k] = *gainIndex_;
    }
  }

  // Closes sample k_ with the sums held so far.
  void Close() {
    const SampleDivider& h = DividerFor(grid_.Cycles(k_));
    Share(k_, h.Divide(sumLeft_), kStereo ? h.Divide(sumRight_) : 0);
    Record(k_, k_ + 1);
    sumLeft_ = 0;
    sumRight_ = 0;
    ++k_;
  }

  void CloseDue() {
    if (k_ < grid_.count && grid_.close[k_] == pos_) Close();
  }

  const SampleGrid& grid_;
  ShareBuffer& out_;
  int32_t sumLeft_;
  int32_t sumRight_;
  const uint8_t* gainIndex_;
  uint8_t* gainOut_;
  int32_t shareLeft_ = 0;
  int32_t shareRight_ = 0;
  int k_ = 0;
  uint32_t pos_ = 0;
};

}  // namespace brimtone
