#pragma once

#include <cstdint>

#include "sound/level_sink.h"
#include "sound/sample_divider.h"

// A segment is a run of the render that ends at an output sample or a
// frame-sequencer step, with no register access inside: every voice keeps
// its settings throughout. Its samples are laid out first; then each voice,
// in its own loop, turns its stretches of constant level into its share of
// each sample, sum / h, as the mixer would have divided it. A level held
// over a whole sample adds exactly itself, so long constant stretches cost
// nothing per sample, and a voice constant over all of the segment adds one
// base value for the whole of it.
namespace brimtone {

inline constexpr int kSegmentSamples = 512;

struct SampleGrid {
  int count;        // samples that close in the segment
  uint32_t length;  // cycles
  // Cycle (from the segment's start, 1..length) at which sample k closes, and
  // the cycles its sums cover (at least 1; the first also covers what was
  // held before the segment).
  uint32_t close[kSegmentSamples];
  int32_t cycles[kSegmentSamples];
};

// A group of channels' shares by sample, plus one base added to every sample.
struct ShareBuffer {
  int32_t left[kSegmentSamples];
  int32_t right[kSegmentSamples];
  int32_t baseLeft;
  int32_t baseRight;

  void Clear(int count) {
    for (int k = 0; k < count; ++k) left[k] = 0;
    for (int k = 0; k < count; ++k) right[k] = 0;
    baseLeft = 0;
    baseRight = 0;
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
      const uint32_t first = grid_.close[k_] - pos_;
      Add(left, right, first);
      Close();
      while (k_ < grid_.count && grid_.close[k_] < end) {
        // A whole sample at one level averages to exactly that level.
        out_.left[k_] += left;
        if (kStereo) out_.right[k_] += right;
        Record(k_);
        ++k_;
      }
      pos_ = grid_.close[k_ - 1];
    }
    Add(left, right, end - pos_);
    pos_ = end;
  }

  // The whole segment at one level, as the walker's only Hold.
  void HoldAll(int32_t left, int32_t right) {
    if (grid_.count == 0) {
      Add(left, right, grid_.length);
      pos_ = grid_.length;
      return;
    }
    // The first sample also averages what the voice held before the segment.
    Add(left, right, grid_.close[0]);
    out_.left[0] += Divided(sumLeft_, 0) - left;
    if (kStereo) out_.right[0] += Divided(sumRight_, 0) - right;
    out_.baseLeft += left;
    if (kStereo) out_.baseRight += right;
    if (kGain) {
      for (int k = 0; k < grid_.count; ++k) gainOut_[k] = *gainIndex_;
    }
    k_ = grid_.count;
    sumLeft_ = 0;
    sumRight_ = 0;
    Add(left, right, grid_.length - grid_.close[k_ - 1]);
    pos_ = grid_.length;
  }

  // For a voice that moves faster than samples close: its own renderer,
  // render(n), adds n cycles into sumLeft and sumRight, and is called once
  // per piece between closes.
  template <typename Render>
  void InPieces(int32_t& sumLeft, int32_t& sumRight, Render render) {
    sumLeft = sumLeft_;
    sumRight = sumRight_;
    while (k_ < grid_.count) {
      render(grid_.close[k_] - pos_);
      pos_ = grid_.close[k_];
      sumLeft_ = sumLeft;
      sumRight_ = sumRight;
      Close();
      sumLeft = 0;
      sumRight = 0;
    }
    render(grid_.length - pos_);
    pos_ = grid_.length;
    sumLeft_ = sumLeft;
    sumRight_ = sumRight;
  }

  void Finish(int32_t& sumLeft, int32_t& sumRight) {
    CloseDue();
    sumLeft = sumLeft_;
    sumRight = sumRight_;
  }

 private:
  // Both sums run in mono too, as the voice's own would.
  void Add(int32_t left, int32_t right, uint32_t cycles) {
    SumSink{sumLeft_, sumRight_}.Hold(left, right, cycles);
  }

  int32_t Divided(int32_t sum, int k) const { return DividerFor(grid_.cycles[k]).Divide(sum); }

  void Record(int k) {
    if (kGain) gainOut_[k] = *gainIndex_;
  }

  // Closes sample k_ with the sums held so far.
  void Close() {
    out_.left[k_] += Divided(sumLeft_, k_);
    if (kStereo) out_.right[k_] += Divided(sumRight_, k_);
    Record(k_);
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
  int k_ = 0;
  uint32_t pos_ = 0;
};

}  // namespace brimtone
