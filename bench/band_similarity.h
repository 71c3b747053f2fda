#pragma once

#include <span>

namespace brimtone::bench {

struct Similarity {
  double score = 0;    // 0 (nothing alike) to 1 (the same spectra)
  int lagSamples = 0;  // b[n + lag] was compared with a[n]
};

// Cosine similarity of the log-frequency magnitude spectrograms of two mono
// signals: 2048-sample Hann windows half overlapped, magnitudes summed into
// semitone bands from 40 Hz to 16 kHz, all windows taken as one vector, so
// loud passages weigh more than quiet ones. The score is the best over lags
// of b of up to maxLag samples either way, counted from where each signal's
// sound starts: a silent or constant lead-in of any length is passed over,
// and lagSamples includes the difference of the two. With maxLag 0 the
// signals are compared as given. Loudness as a whole and a constant offset
// do not count; the balance of voices and pitches does. Two silent signals
// score 1, silence against sound 0, and signals too short for one window
// after the lag range 0.
Similarity SpectralSimilarity(std::span<const float> a, std::span<const float> b, double sampleRate,
                              int maxLag);

}  // namespace brimtone::bench
