#include "sound/level_tables.h"

namespace brimtone {

// Placeholder until the engine's gains land.
void ChannelGain(int, uint16_t, int32_t& left, int32_t& right) { left = right = 0; }

void BuildLinearTables(int16_t* left, int16_t* right, int entries, int16_t gainLeft,
                       int16_t gainRight) {
  const int divisor = entries - 1;
  for (int i = 0; i < entries; ++i) {
    left[i] = static_cast<int16_t>(i * gainLeft / divisor);
    right[i] = static_cast<int16_t>(i * gainRight / divisor);
  }
}

}  // namespace brimtone
