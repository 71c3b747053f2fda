#pragma once

#include <cstdint>

namespace brimtone {

// Steps at +level out of 16, by control bits 7-6.
inline constexpr uint8_t DutyTable[4] = {2, 4, 8, 12};

// Half-frame clocks, by bits 7-3 of a length register write.
inline constexpr uint8_t LengthTable[32] = {10, 254, 20,  2,  40, 4,  80, 6,  160, 8,  60,
                                            10, 14,  12,  28, 14, 12, 16, 24, 18,  48, 20,
                                            96, 22,  192, 24, 72, 26, 16, 28, 32,  30};

// CPU cycles per shift of the noise register: the NTSC row at 0, the PAL
// row at 16 (dmcRateRow + $400E bits 3-0). Both are two cycles longer than
// the console's periods, the PAL row as the NTSC one.
inline constexpr uint16_t NoisePeriodTable[32] = {
    6, 10, 18, 34, 66, 98, 130, 162, 204, 256, 382, 510, 764, 1018, 2036, 4070,
    6, 10, 16, 32, 62, 90, 120, 150, 190, 238, 356, 474, 710, 946,  1892, 3780};

// CPU cycles per DMC output bit: the NTSC row at 0, the PAL row at 16
// (dmcRateRow + $4010 bits 3-0).
inline constexpr uint16_t DmcRateTable[32] = {428, 380, 340, 320, 286, 254, 226, 214, 190, 160, 142,
                                              128, 106, 85,  72,  54,  396, 352, 314, 296, 264, 234,
                                              208, 198, 176, 148, 130, 118, 98,  78,  66,  50};

}  // namespace brimtone
