#include "sound/sample_clock.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brimtone {

void LayOutClosesPortable(int64_t ceiling, int64_t perSample, int shift, int count,
                          uint32_t* close) {
  for (int k = 0; k < count; ++k) {
    close[k] = static_cast<uint32_t>(ceiling >> shift);
    ceiling += perSample;
  }
}

void LayOutCloses(int64_t ceiling, int64_t perSample, int shift, int count, uint32_t* close) {
#if defined(__SSE2__)
  // Eight closes a pass, two to a register; the ceilings are positive, so
  // the logical shift is the arithmetic one.
  const __m128i shiftBy = _mm_cvtsi32_si128(shift);
  const __m128i pass = _mm_set1_epi64x(8 * perSample);
  __m128i lanes[4];
  for (int r = 0; r < 4; ++r) {
    lanes[r] = _mm_set_epi64x(ceiling + (2 * r + 1) * perSample, ceiling + 2 * r * perSample);
  }
  int k = 0;
  for (; k + 8 <= count; k += 8) {
    for (int r = 0; r < 4; r += 2) {
      const __m128 low = _mm_castsi128_ps(_mm_srl_epi64(lanes[r], shiftBy));
      const __m128 high = _mm_castsi128_ps(_mm_srl_epi64(lanes[r + 1], shiftBy));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(close + k + 2 * r),
                       _mm_castps_si128(_mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0))));
      lanes[r] = _mm_add_epi64(lanes[r], pass);
      lanes[r + 1] = _mm_add_epi64(lanes[r + 1], pass);
    }
  }
  LayOutClosesPortable(ceiling + k * perSample, perSample, shift, count - k, close + k);
#else
  LayOutClosesPortable(ceiling, perSample, shift, count, close);
#endif
}

}  // namespace brimtone
