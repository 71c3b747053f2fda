#include "band_similarity.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <utility>
#include <vector>

namespace brimtone::bench {
namespace {

constexpr int kWindow = 2048;
constexpr int kHop = kWindow / 2;
constexpr double kLowestHz = 40;
constexpr double kHighestHz = 16000;
// The lag search: every kCoarseStep samples, then every kFineStep around the best.
constexpr int kCoarseStep = 256;
constexpr int kFineStep = 32;

using Complex = std::complex<double>;

// In-place iterative radix-2 FFT; data.size() is a power of two.
void Fft(std::vector<Complex>& data) {
  const size_t n = data.size();
  // Puts the data in bit-reversed order, j counting up with its carry running from the top bit
  // down. For n = 8, i = 1 gives j = 4 and i = 3 gives j = 6; the test i < j swaps each pair once.
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j |= bit;
    if (i < j) std::swap(data[i], data[j]);
  }
  for (size_t length = 2; length <= n; length <<= 1) {
    const Complex step = std::polar(1.0, -2 * std::numbers::pi / static_cast<double>(length));
    for (size_t start = 0; start < n; start += length) {
      Complex twiddle = 1;
      for (size_t k = 0; k < length / 2; ++k) {
        const Complex odd = data[start + k + length / 2] * twiddle;
        data[start + k + length / 2] = data[start + k] - odd;
        data[start + k] += odd;
        twiddle *= step;
      }
    }
  }
}

class Spectrogram {
 public:
  explicit Spectrogram(double sampleRate) : window_(kWindow), band_(kWindow / 2, -1) {
    for (int i = 0; i < kWindow; ++i) {
      window_[i] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / kWindow);
    }
    for (int bin = 1; bin < kWindow / 2; ++bin) {
      const double hz = bin * sampleRate / kWindow;
      if (hz >= kLowestHz && hz <= kHighestHz) {
        // At 44100 Hz, bin 2 is about 43.1 Hz and lands in band 1, bin 3 about 64.6 Hz in band 8;
        // the bands between get no bin and stay 0.
        band_[bin] = static_cast<int>(12 * std::log2(hz / kLowestHz));
        bands_ = band_[bin] + 1;
      }
    }
  }

  // Band magnitudes of `count` windows, the first starting at `first`.
  std::vector<double> Take(std::span<const float> signal, size_t first, size_t count) const {
    std::vector<double> out(count * bands_, 0.0);
    std::vector<Complex> frame(kWindow);
    for (size_t w = 0; w < count; ++w) {
      const float* samples = signal.data() + first + w * kHop;
      for (int i = 0; i < kWindow; ++i) frame[i] = samples[i] * window_[i];
      Fft(frame);
      double* bands = out.data() + w * bands_;
      for (int bin = 1; bin < kWindow / 2; ++bin) {
        if (band_[bin] >= 0) bands[band_[bin]] += std::abs(frame[bin]);
      }
    }
    return out;
  }

 private:
  std::vector<double> window_;
  std::vector<int> band_;  // each bin's band, -1 outside the range
  size_t bands_ = 0;
};

double Cosine(const std::vector<double>& a, const std::vector<double>& b) {
  double dot = 0, normA = 0, normB = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    dot += a[i] * b[i];
    normA += a[i] * a[i];
    normB += b[i] * b[i];
  }
  if (normA == 0 && normB == 0) return 1;
  if (normA == 0 || normB == 0) return 0;
  return dot / std::sqrt(normA * normB);
}

// Where the sound starts: the first sample that departs from the first one
// by more than kStartFraction of the signal's widest departure, so that a
// silent or constant lead-in of any length is passed over. The whole length
// when nothing departs.
constexpr double kStartFraction = 1e-3;  // -60 dB

size_t SoundStart(std::span<const float> signal) {
  if (signal.empty()) return 0;
  const float first = signal.front();
  float widest = 0;
  for (const float sample : signal) widest = std::max(widest, std::abs(sample - first));
  if (widest == 0) return signal.size();
  const double threshold = widest * kStartFraction;
  size_t start = 0;
  while (std::abs(signal[start] - first) <= threshold) ++start;
  return start;
}

Similarity CompareFrom(std::span<const float> a, std::span<const float> b, double sampleRate,
                       int maxLag) {
  const long usable = static_cast<long>(std::min(a.size(), b.size())) - 2L * maxLag - kWindow;
  if (usable < 0) return {};
  const size_t windows = static_cast<size_t>(usable / kHop + 1);
  // a's windows start maxLag in, so that b's lie inside b at every lag.
  const Spectrogram spectrogram(sampleRate);
  const std::vector<double> reference = spectrogram.Take(a, maxLag, windows);
  Similarity best{-1, 0};
  auto tryLag = [&](int lag) {
    const double score = Cosine(reference, spectrogram.Take(b, maxLag + lag, windows));
    if (score > best.score) best = {score, lag};
  };
  for (int lag = -maxLag / kCoarseStep * kCoarseStep; lag <= maxLag; lag += kCoarseStep) {
    tryLag(lag);
  }
  const int coarse = best.lagSamples;
  for (int lag = coarse - kCoarseStep + kFineStep; lag < coarse + kCoarseStep; lag += kFineStep) {
    if (lag != coarse && lag >= -maxLag && lag <= maxLag) tryLag(lag);
  }
  return best;
}

}  // namespace

Similarity SpectralSimilarity(std::span<const float> a, std::span<const float> b, double sampleRate,
                              int maxLag) {
  if (maxLag == 0) return CompareFrom(a, b, sampleRate, 0);
  // Silence before the sound is the players' own business, however long:
  // both are compared from where their sound starts, the search covers what
  // that leaves.
  const size_t startA = SoundStart(a);
  const size_t startB = SoundStart(b);
  const bool silentA = startA == a.size();
  const bool silentB = startB == b.size();
  if (silentA || silentB) {
    const bool tooShort = static_cast<long>(std::min(a.size(), b.size())) < 2L * maxLag + kWindow;
    return {silentA && silentB && !tooShort ? 1.0 : 0.0, 0};
  }
  Similarity found = CompareFrom(a.subspan(startA), b.subspan(startB), sampleRate, maxLag);
  found.lagSamples += static_cast<int>(startB) - static_cast<int>(startA);
  return found;
}

}  // namespace brimtone::bench
