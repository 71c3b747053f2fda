#pragma once

#include <cstdint>

namespace brimtone {

// Left and right gain of one mixing channel at the given full scale, from its
// volume, its pan (stereo only) and the master volume.
void ChannelGain(int channel, uint16_t fullScale, int32_t& left, int32_t& right);

// Entry i of each side is i * gain / (entries - 1).
void BuildLinearTables(int16_t* left, int16_t* right, int entries, int16_t gainLeft,
                       int16_t gainRight);

}  // namespace brimtone
