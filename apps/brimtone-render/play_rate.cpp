#include "play_rate.h"

#include "player/frame_loop.h"

namespace brimtone::render {
namespace {

constexpr double kCpuClockHz = 1789772.75;

}  // namespace

// PLAY is started once per frame, whatever the header asks for.
PlayRate PlayRateFor(const NsfHeader&) {
  return {kCpuClockHz / kFrameCycles, static_cast<double>(kFrameCycles)};
}

}  // namespace brimtone::render
