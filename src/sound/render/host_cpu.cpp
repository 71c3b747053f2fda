/*
 * Asks the processor once per feature set, while the off switches can still change later answers.
 */
#include "sound/render/host_cpu.h"

namespace brimtone {

#if BRIMTONE_HAVE_AVX2_PATHS
bool HostHasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has && !avx2TurnedOff;
}

bool HostHasAvx512() {
  // AVX-512 F alone does not imply DQ.
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
  return has && !avx512TurnedOff;
}
#endif

}  // namespace brimtone
