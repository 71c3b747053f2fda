#pragma once

#include <cstdint>
#include <vector>

namespace brimtone::render {

// One voice of the file's chips: the suffix its stem file carries and its
// mixing channel.
struct Voice {
  const char* name;
  int channel;
};

// The 2A03's five voices, then those of the expansion chip the engine plays
// for this header byte (none for a chip without voices or several chips).
std::vector<Voice> VoicesFor(uint8_t expansion);

// Leaves only the voice's channel audible. The DMC stays in the mix at
// volume 0 for the other voices, so that its level still attenuates the
// triangle and noise as it does in the full mix.
void IsolateVoice(int channel);

}  // namespace brimtone::render
