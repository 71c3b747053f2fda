#pragma once

#include <cstdint>

#include "player/block_high_pass.h"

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

// One first-order pole in fixed point: the state holds its output with 16
// fractional bits, the coefficient has 24.
struct FilterPole {
  int64_t coefficient = 0;
  int64_t state = 0;
  int64_t lastInput = 0;  // a high-pass's
};

// The output stage after the engine: each side's values scaled by the gain,
// filtered, rounded and clipped to signed 16-bit little-endian samples.
// Deterministic: integer arithmetic alone once the coefficients are set.
// The first value primes the filters, so that a level present from the
// start makes no step: the high-passes answer 0 to it.
class OutputStage {
 public:
  void Configure(OutputFilter filter, int sampleRate, int channels, int32_t gain);
  // The next value primes the filters again.
  void Reset();
  // frames sample frames of 32-bit mix values in, 16-bit samples out.
  void Process(const int32_t* values, int frames, uint8_t* out);

  // The front-loader's low-pass, then its two high-passes; the Famicom's
  // one high-pass in blocks.
  struct Side {
    FilterPole lowPass;
    FilterPole highPass[2];
    BlockHighPass famicom;
  };

 private:
  template <OutputFilter kFilter, bool kLowPass, int kChannels>
  void Run(const int32_t* values, int frames, uint8_t* out);
  template <OutputFilter kFilter, bool kLowPass>
  void RunSides(const int32_t* values, int frames, uint8_t* out);
  void RunFamicom(const int32_t* values, int frames, uint8_t* out);
  void Prime(const int32_t* values);

  OutputFilter filter_ = OutputFilter::kNone;
  int sampleRate_ = 44100;
  int channels_ = 1;
  int32_t gain_ = kUnityGain;
  bool lowPass_ = false;
  bool primed_ = false;
  Side sides_[2];
};

}  // namespace brimtone
