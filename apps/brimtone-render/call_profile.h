#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "player/call_clock.h"

namespace brimtone::render {

// One routine call: 0 is INIT, n the n-th PLAY. Cycles run from the first
// cycle of the stub's JSR to the end of the routine's RTS, DMC fetches
// included; a call that had not returned when the render ended counts up
// to that end.
struct CallRecord {
  int32_t call = 0;
  uint64_t frame = 0;       // the frame in which it began, counted from 0
  uint32_t startCycle = 0;  // within that frame
  uint64_t cycles = 0;
  bool returned = false;
  bool overran = false;  // did not return in time for the next call
};

// Records every call of one render through the frame loop's call clock.
class CallProfile final : public CallObserver {
 public:
  CallProfile();
  ~CallProfile() override;
  CallProfile(const CallProfile&) = delete;
  CallProfile& operator=(const CallProfile&) = delete;

  void CallBegan(int32_t call, uint64_t frame, uint32_t cycle, uint64_t start,
                 uint64_t deadline) override;
  void CallReturned(uint64_t end, bool late) override;
  void IrqTaken() override;
  // The render has ended after this many cycles: a call still running is
  // counted up to there.
  void Finish(uint64_t renderCycles);

  const std::vector<CallRecord>& calls() const { return calls_; }
  // The IRQs taken over the render, and those of them that interrupted a
  // call still running.
  uint64_t irqs() const { return irqs_; }
  uint64_t irqsInCalls() const { return irqsInCalls_; }

 private:
  std::vector<CallRecord> calls_;
  uint64_t start_ = 0;
  uint64_t deadline_ = 0;
  bool running_ = false;
  uint64_t irqs_ = 0;
  uint64_t irqsInCalls_ = 0;
};

// The report of --profile: INIT, the PLAY calls' spread as cycles and as a
// share of the budget (a frame, or the play period of a file with a play
// speed of its own), the overruns and the slowest calls; a line of the IRQs
// taken when there were any.
std::string ProfileText(const std::vector<CallRecord>& calls, double budget, bool frameBudget);
std::string ProfileIrqText(uint64_t irqs, uint64_t irqsInCalls);
// One line per call: call,frame,start_cycle,cycles,returned, under a heading.
std::string ProfileCsv(const std::vector<CallRecord>& calls);
// The cycles of each call over the render, with the budget as a line.
std::string ProfileSvg(const std::vector<CallRecord>& calls, double budget,
                       const std::string& title);

}  // namespace brimtone::render
