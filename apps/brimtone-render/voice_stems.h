#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brimtone::render {

// Above every mixing channel the engine has; it ignores the numbers it has
// not.
constexpr int kChannelBound = 32;
// The DMC's, whose level also attenuates the triangle and noise.
constexpr int kDmcChannel = 4;

// One voice of the file's chips: the suffix its stem file carries, its
// mixing channel and its pan in stereo, -100 (left) to 100 (right).
struct Voice {
  const char* name;
  int channel;
  int pan;
};

// The 2A03's five voices, then those of every expansion chip the header
// byte names, in the order of its bits (none for bits of chips not played).
std::vector<Voice> VoicesFor(uint8_t expansion);

// The mixing channels a name stands for: one voice's (as its stem is
// named) or every voice of a chip (2a03, vrc6, vrc7, fds, mmc5, n163, s5b),
// whichever chips the file has. False for a name that is neither.
bool ChannelsNamed(const std::string& name, std::vector<int>& channels);

// Every voice of every chip, for the default pans.
std::vector<Voice> AllVoices();

// Leaves only the voice's channel audible. The DMC stays in the mix at
// volume 0 for the other voices, so that its level still attenuates the
// triangle and noise as it does in the full mix.
void IsolateVoice(int channel);

}  // namespace brimtone::render
