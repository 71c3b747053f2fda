#pragma once

#include <cstdint>

namespace brimtone {

// Left and right gain of one mixing channel at the given full scale, from its
// volume, its pan (stereo only) and the master volume.
void ChannelGain(int channel, uint16_t fullScale, int32_t& left, int32_t& right);

// Entry i of each side is i * gain / (entries - 1).
void BuildLinearTables(int16_t* left, int16_t* right, int entries, int16_t gainLeft,
                       int16_t gainRight);

// Entry i of each side is (i - entries / 2) * gain / entries, held within
// +-32767: 128 entries centred on 64 (DMC), 256 centred on 128 (MMC5 PCM)
// or 512 on 256 (a VRC7 channel, whose gain may pass 16 bits).
void BuildCentredTables(int16_t* left, int16_t* right, int entries, int32_t gainLeft,
                        int32_t gainRight);

// The 32 triangle steps: stepped (peaks 7/8 of the gain and -gain, each held
// for two steps) or, with symmetric set, peaks of +gain and -gain.
void BuildTriangleTables(int16_t* left, int16_t* right, int16_t gainLeft, int16_t gainRight,
                         bool symmetric);

}  // namespace brimtone
