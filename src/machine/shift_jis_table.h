#pragma once

#include <cstdint>

namespace brimtone {

// Double-byte Shift-JIS (Windows code page 932) to Unicode: the lead bytes
// $81-$9F then $E0-$FC, each with the trail bytes $40-$FC; 0 where the pair
// is no character.
constexpr int kShiftJisLeads = 60;
constexpr int kShiftJisTrails = 0xFD - 0x40;
extern const uint16_t kShiftJisTable[kShiftJisLeads * kShiftJisTrails];

}  // namespace brimtone
