#pragma once

// What the host's processor offers beyond the baseline the build targets.
// The AVX2 paths are built into every x86-64 build, each function marked
// for AVX2 on its own, and taken only where HostHasAvx2().
namespace brimtone {

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define BRIMTONE_HAVE_AVX2_PATHS 1
#define BRIMTONE_AVX2 [[gnu::target("avx2")]]
// Whether to take the AVX2 paths: the host has AVX2 and they are not
// turned off (as tests do to check the others).
bool HostHasAvx2();
inline bool avx2TurnedOff = false;
// The same for the AVX-512 paths (AVX-512 F and DQ).
bool HostHasAvx512();
inline bool avx512TurnedOff = false;
#endif

}  // namespace brimtone
