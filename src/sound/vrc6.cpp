// Placeholder until the real implementation lands.
#include "sound/expansion_voices.h"

namespace brimtone {
void Vrc6Reset() {}
void Vrc6Write(uint16_t, uint8_t) {}
void RenderVrc6(uint32_t) {}
void MixVrc6(int32_t, const uint8_t*, bool, int32_t&, int32_t&) {}
void BuildVrc6Tables(int, int16_t, int16_t) {}
}  // namespace brimtone
