#pragma once

namespace brimtone {

// Box-averages every voice over the cycles since the last sample, mixes,
// clips and stores one sample frame at the write pointer, then clears the
// sums. The caller has checked that the frame fits.
void MixAndWriteSample();

// Drops everything accumulated since the last written sample (every voice's
// sums and the cycle count) without writing.
void DiscardHeldSamples();

}  // namespace brimtone
