#pragma once

#include <algorithm>
#include <cstdint>

#include "sound/level_sink.h"
#include "sound/n163_chip.h"
#include "sound/pending_writes.h"
#include "sound/sample_clock.h"
#include "sound/sample_walker.h"
#include "sound/segment_render.h"

// The Namco 163 through a segment. Its timing is kept in floats, so its
// spans must end where the plain loop's do: at every close and every write.
// Each voice is walked on its own, though, in a loop that keeps its sums and
// shares at hand. Between its sample steps, a voice's spans are exact in
// floats: the product of a 16-bit level and a span shorter than 512 cycles
// is an integer below 2^24, and taking a span from a timer below 2^24 that
// exceeds it leaves a multiple of the timer's last place smaller than the
// timer. Those spans are held in integers, and only a span in which a step
// falls is rendered in floats, from the timer the plain loop would have
// reached. A voice that is not rendered is left alone once its last share
// has gone.
namespace brimtone {

// Where the plain loop's spans end in a segment, in order and without
// repeats: every close, every held-back write and frame step, and the
// segment's end.
struct SpanCuts {
  uint32_t at[kSegmentSamples + kPendingWrites + kInnerFrameSteps + 1];
  int count;
  uint32_t longest;  // cycles of the longest span
};

inline void CutSpans(const SampleGrid& grid, const SegmentWrites& writes, SpanCuts& cuts) {
  int n = 0;
  uint32_t last = 0;
  uint32_t longest = 0;
  auto put = [&](uint32_t cut) {
    if (cut == last) return;
    if (cut - last > longest) longest = cut - last;
    cuts.at[n++] = cut;
    last = cut;
  };
  int k = 0;
  for (int w = 0; w < writes.count; ++w) {
    const uint32_t offset = writes.at[w].cycle - writes.start;
    for (; grid.close[k] <= offset; ++k) put(grid.close[k]);
    put(offset);
  }
  for (; k < grid.count; ++k) put(grid.close[k]);
  put(grid.length);
  cuts.count = n;
  cuts.longest = longest;
}

template <bool kStereo>
class N163SegmentWalk {
 public:
  // out[v] is where voice v's shares go.
  N163SegmentWalk(const SampleGrid& grid, const SegmentWrites& writes, const SpanCuts& cuts,
                  ShareBuffer* const* out)
      : grid_(grid), writes_(writes), cuts_(cuts), out_(out), exact_(cuts.longest < kExactSpan) {}

  void Run() {
    N163Chip& chip = n163Chip;
    for (int v = 0; v < 8; ++v) tracks_[v] = Track{0, chip.sumLeft[v], chip.sumRight[v], 0, 0};
    uint32_t from = 0;
    int cut = 0;  // the first cut after from
    for (int w = 0;; ++w) {
      for (; w < writes_.count && writes_.at[w].owner != WriteOwner::kN163; ++w) {
      }
      const uint32_t to = w < writes_.count ? writes_.at[w].cycle - writes_.start : grid_.length;
      if (to > from) {
        WalkVoices(from, cut, to);
        cut = static_cast<int>(std::upper_bound(cuts_.at + cut, cuts_.at + cuts_.count, to) -
                               cuts_.at);
        from = to;
      }
      if (w == writes_.count) break;
      ApplyWrite(writes_.at[w].address, writes_.at[w].value);
    }
    for (int v = 0; v < 8; ++v) {
      chip.sumLeft[v] = tracks_[v].sumLeft;
      chip.sumRight[v] = tracks_[v].sumRight;
    }
  }

 private:
  // A span's float product with a 16-bit level is exact below 2^24, and so
  // is a timer's decrement while the timer is below 2^24.
  static constexpr uint32_t kExactSpan = (1u << 24) / 32768u;
  static constexpr float kExactTimer = 16777216.0f;

  // A voice's way through the segment: the next sample to close (or an
  // earlier one, when the voice was left alone), the sums of the sample
  // open and the share last given.
  struct Track {
    int k;
    int32_t sumLeft, sumRight;
    int32_t shareLeft, shareRight;
  };

  // Every voice from cycle from to cycle to, with no write of the chip's
  // between; cut is the first cut after from.
  void WalkVoices(uint32_t from, int cut, uint32_t to) {
    const N163Chip& chip = n163Chip;
    for (int v = 0; v < 8; ++v) {
      Track& track = tracks_[v];
      if (N163Renders(chip, v)) {
        WalkVoice<true>(v, track, from, cut, to);
      } else if ((track.sumLeft | track.sumRight | track.shareLeft | track.shareRight) != 0) {
        WalkVoice<false>(v, track, from, cut, to);
      }
    }
  }

  // A voice that is not rendered holds nothing: once a close has taken
  // what it held, there is nothing left to walk.
  template <bool kRendered>
  void WalkVoice(int v, Track& track, uint32_t pos, int cut, uint32_t to) {
    N163Chip& chip = n163Chip;
    ShareBuffer& out = *out_[v];
    int k = grid_.FirstCloseFrom(track.k, pos + 1);
    int32_t sumLeft = track.sumLeft;
    int32_t sumRight = track.sumRight;
    int32_t shareLeft = track.shareLeft;
    int32_t shareRight = track.shareRight;
    // Between sample steps, spans are held in integers: timer is the float
    // timer as it last stood, spent the cycles held since, and every span
    // that ends less than need cycles after it takes the plain loop's fast
    // path, exactly. A sample held at one level from its start (whole)
    // shares exactly that level.
    bool whole = false;
    float timer = 0.0f;
    uint32_t need = 0;
    uint32_t spent = 0;
    int32_t left = 0;
    int32_t right = 0;
    auto snapshot = [&] {
      timer = chip.timer[v];
      need = exact_ && timer < kExactTimer ? CyclesUntil(timer) : 0;
      spent = 0;
      const int index = chip.volume[v] * 16 + chip.sample[v];
      left = chip.tableLeft[v][index];
      right = chip.tableRight[v][index];
    };
    if (kRendered) snapshot();
    while (pos < to) {
      const uint32_t end = cuts_.at[cut++];
      if (kRendered) {
        const uint32_t x = end - pos;
        if (spent + x < need) {
          SumSink{sumLeft, sumRight}.Hold(left, right, x);
          spent += x;
        } else {
          if (spent != 0) chip.timer[v] = timer - static_cast<float>(spent);
          RenderN163Voice(chip, v, static_cast<float>(x), sumLeft, sumRight);
          snapshot();
          whole = false;
        }
      }
      pos = end;
      if (grid_.close[k] == end) {
        int32_t shareNow = left;
        int32_t rightNow = right;
        if (!whole) {
          const SampleDivider& h = DividerFor(grid_.Cycles(k));
          shareNow = h.Divide(sumLeft);
          rightNow = kStereo ? h.Divide(sumRight) : 0;
        }
        out.stepLeft[k] += shareNow - shareLeft;
        shareLeft = shareNow;
        if (kStereo) {
          out.stepRight[k] += rightNow - shareRight;
          shareRight = rightNow;
        }
        sumLeft = 0;
        sumRight = 0;
        ++k;
        whole = kRendered;
        if (!kRendered && (shareLeft | shareRight) == 0) break;
      }
    }
    if (kRendered && spent != 0) chip.timer[v] = timer - static_cast<float>(spent);
    track = Track{k, sumLeft, sumRight, shareLeft, shareRight};
  }

  const SampleGrid& grid_;
  const SegmentWrites& writes_;
  const SpanCuts& cuts_;
  ShareBuffer* const* out_;
  Track tracks_[8];
  bool exact_ = true;
};

}  // namespace brimtone
