// Placeholder until the real implementation lands.
#include "sound/expansion_voices.h"

namespace brimtone {
void N163Reset() {}
void N163Write(uint16_t, uint8_t) {}
void N163Read(uint16_t, uint8_t*) {}
void RenderN163(uint32_t) {}
void MixN163(int32_t, const uint8_t*, bool, int32_t&, int32_t&) {}
void BuildN163Tables(int, int16_t, int16_t) {}
void SetN163Clock(float) {}
}  // namespace brimtone
