#pragma once

#include <cstdint>

namespace brimtone {

// What the console's output circuit does to the mix before it is heard.
enum class OutputFilter {
  kNone,     // the engine's mix as it is, clipped to 16 bits
  kFamicom,  // one first-order high-pass at kFamicomCornerHz
  kNes,      // high-passes at 90 Hz and 440 Hz, a low-pass at 14 kHz
};

constexpr double kFamicomCornerHz = 37.0;
constexpr double kNesLowCornerHz = 90.0;
constexpr double kNesMidCornerHz = 440.0;
constexpr double kNesHighCornerHz = 14000.0;

// A gain of 1 in the stage's Q16 fixed point.
constexpr int32_t kUnityGain = 1 << 16;

// Q16 fixed-point gain for a level in decibels.
int32_t GainForDecibels(double decibels);

// One pole of the filters, in fixed point: the state holds the output with
// 16 fractional bits, the coefficient 24.
class FilterPole {
 public:
  // A high-pass or a low-pass with the given corner at the sample rate.
  static FilterPole HighPass(double cornerHz, int sampleRate);
  static FilterPole LowPass(double cornerHz, int sampleRate);

  // The first value primes the pole, so that a level present from the start
  // makes no step: a high-pass answers 0, a low-pass the value itself.
  int64_t Step(int64_t input);

 private:
  bool highPass_ = true;
  int64_t coefficient_ = 0;
  bool primed_ = false;
  int64_t state_ = 0;
  int64_t lastInput_ = 0;
};

// The output stage after the engine: each side's values scaled by the gain,
// filtered, rounded and clipped to signed 16-bit little-endian samples.
// Deterministic: integer arithmetic alone once the coefficients are set.
class OutputStage {
 public:
  void Configure(OutputFilter filter, int sampleRate, int channels, int32_t gain);
  // The next value primes the filters again.
  void Reset();
  // frames sample frames of 32-bit mix values in, 16-bit samples out.
  void Process(const int32_t* values, int frames, uint8_t* out);

 private:
  static constexpr int kMaxPoles = 3;
  struct Side {
    FilterPole poles[kMaxPoles];
  };
  OutputFilter filter_ = OutputFilter::kNone;
  int sampleRate_ = 44100;
  int channels_ = 1;
  int32_t gain_ = kUnityGain;
  int poleCount_ = 0;
  Side sides_[2];
};

}  // namespace brimtone
