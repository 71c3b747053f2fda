#include "player/loop_search.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "machine/interrupt_sources.h"
#include "machine/page_handlers.h"
#include "player/frame_loop.h"
#include "player/loop_state.h"

namespace brimtone {
namespace {

// How long the output is watched after a loop holds, for the voices still
// dying away under a driver that has stopped: the longest length counter
// runs about 2 s, the slowest envelope 1 s.
constexpr double kSettleSeconds = 3;

class Search {
 public:
  // At each PLAY call's start: the last call's record is complete.
  void Played(uint64_t now) {
    const uint64_t left = LoopLeftHash();
    if (pending_) Record((driver_ ^ (left * 0x9E3779B97F4A7C15ull)) + left, time_);
    pending_ = true;
    driver_ = LoopDriverHash();
    time_ = now;
  }

  bool confirmed() const { return confirmed_; }
  uint64_t startCycles() const { return times_[start_]; }
  uint64_t loopCycles() const { return times_[repeatAt_] - times_[start_]; }
  uint32_t loopCalls() const { return repeatAt_ - start_; }

 private:
  void Record(uint64_t hash, uint64_t now) {
    const auto index = static_cast<uint32_t>(hashes_.size());
    hashes_.push_back(hash);
    times_.push_back(now);
    if (confirmed_) return;
    if (repeatAt_ != 0) {
      if (hash != hashes_[start_ + (index - repeatAt_)]) {
        repeatAt_ = 0;  // the state matched once but went on otherwise
      } else if (index == repeatAt_ + (repeatAt_ - start_)) {
        confirmed_ = true;
        return;
      }
    }
    const auto [first, fresh] = firstCall_.try_emplace(hash, index);
    if (!fresh && repeatAt_ == 0) {
      start_ = first->second;
      repeatAt_ = index;
    }
  }

  bool pending_ = false;  // a call whose sound is not yet known
  uint64_t driver_ = 0;
  uint64_t time_ = 0;
  std::vector<uint64_t> hashes_;
  std::vector<uint64_t> times_;  // each call's start, in cycles from INIT's
  std::unordered_map<uint64_t, uint32_t> firstCall_;
  bool confirmed_ = false;
  uint32_t start_ = 0;
  uint32_t repeatAt_ = 0;  // the candidate's second occurrence; 0 none
};

Search* search = nullptr;
uint64_t frameStart = 0;  // cycles from INIT's start to the frame's

void NotePlay() { search->Played(frameStart + machine.cycleCount); }

// The last sample of the engine's mix that differs from the one before it:
// the mix before the output stage, whose high-pass glides to 0 long after
// the sound has stopped.
class ChangeWatch {
 public:
  void Take(const int16_t* values, int count) {
    for (int i = 0; i < count; ++i) {
      if (samples_ == 0 || values[i] != last_) lastChange_ = samples_;
      last_ = values[i];
      ++samples_;
    }
  }
  uint64_t samples() const { return samples_; }
  uint64_t lastChange() const { return lastChange_; }

 private:
  uint64_t samples_ = 0;
  uint64_t lastChange_ = 0;
  int16_t last_ = 0;
};

}  // namespace

bool LoopSearchApplies(const NsfHeader& header) { return (Nsf2Flags(header) & kNsf2NoPlay) == 0; }

LoopSearchResult SearchLoop(uint64_t maxFrames, bool (*stop)()) {
  LoopSearchResult result;
  if (!LoopSearchApplies(machine.header)) {
    result.kind = LoopSearchResult::NotSearched;
    return result;
  }
  Search state;
  search = &state;
  frameStart = 0;
  soundWriteWatch = LoopStateNoteWrite;
  soundReadWatch = LoopStateNoteRead;
  FrameSetPlayWatch(NotePlay);
  FramePlaySetup();
  LoopStateReset();
  const PlayTiming& timing = FramePlayTiming();
  const double clock = timing.cpuClockHz;
  const double sampleRate = FrameOutput().sampleRate;
  const double samplesPerCycle = sampleRate / clock;

  ChangeWatch output;
  std::vector<uint8_t> buffer(static_cast<size_t>(FrameBufferBytes(FrameOutput())));
  std::vector<int16_t> mix(buffer.size());
  uint64_t settleUntil = 0;  // frames
  uint64_t frames = 0;
  while (frames < maxFrames) {
    FrameRun(buffer.data(), static_cast<int>(buffer.size()));
    const int bytes = FrameEnd();
    output.Take(mix.data(), FrameMixBeforeStage(mix.data(), static_cast<int>(mix.size()),
                                                buffer.data(), bytes));
    ++frames;
    frameStart += timing.bufferCycles;
    if (stop != nullptr && stop()) break;
    if (!state.confirmed()) continue;
    if (settleUntil == 0) {
      settleUntil = frames + static_cast<uint64_t>(kSettleSeconds * clock / timing.bufferCycles);
    }
    // One level held over a whole loop and more is the end, not a loop.
    const auto loopSamples = std::max<uint64_t>(
        static_cast<uint64_t>(static_cast<double>(state.loopCycles()) * samplesPerCycle), 1);
    if (output.samples() - output.lastChange() > loopSamples ||
        static_cast<double>(output.lastChange()) <
            static_cast<double>(state.startCycles()) * samplesPerCycle) {
      result.kind = LoopSearchResult::Ends;
      result.introSeconds = static_cast<double>(output.lastChange()) / sampleRate;
      break;
    }
    if (frames >= settleUntil) break;
  }
  // A loop that held is one, though the limit came while it settled.
  if (state.confirmed() && result.kind != LoopSearchResult::Ends) {
    result.kind = LoopSearchResult::Loops;
    result.introCycles = state.startCycles();
    result.loopCycles = state.loopCycles();
    result.loopCalls = state.loopCalls();
    result.introSeconds = static_cast<double>(result.introCycles) / clock;
    result.loopSeconds = static_cast<double>(result.loopCycles) / clock;
  }
  result.framesSearched = frames;
  soundWriteWatch = nullptr;
  soundReadWatch = nullptr;
  FrameSetPlayWatch(nullptr);
  search = nullptr;
  return result;
}

}  // namespace brimtone
