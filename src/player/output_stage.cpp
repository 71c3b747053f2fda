#include "player/output_stage.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

namespace brimtone {

namespace {

constexpr int kStateBits = 16;
constexpr int kCoefficientBits = 24;
constexpr int64_t kCoefficientOne = int64_t{1} << kCoefficientBits;
// Each pole's input is held within +-2^20, far beyond what the 16-bit
// output can take, so that no product leaves 64 bits.
constexpr int64_t kInputLimit = int64_t{1} << (20 + kStateBits);

int64_t Coefficient(double value) { return std::llround(value * kCoefficientOne); }

// The pole's decay per sample, exp(-2 pi fc / fs): a step decays with the
// time constant 1 / (2 pi fc) whatever the rate.
double Decay(double cornerHz, int sampleRate) {
  return std::exp(-2.0 * std::numbers::pi * cornerHz / sampleRate);
}

// value x coefficient, truncated toward zero: with a steady input the state
// shrinks by at least one unit a sample and settles at exactly 0 instead of
// cycling. The rounding is an add of the sign's mask, off the chain from
// one sample to the next but for one addition.
inline int64_t Scaled(int64_t value, int64_t coefficient) {
  const int64_t product = value * coefficient;
  return (product + ((value >> 63) & (kCoefficientOne - 1))) >> kCoefficientBits;
}

inline int64_t Limited(int64_t value) { return std::clamp(value, -kInputLimit, kInputLimit); }

// y = a (y' + x - x').
inline int64_t HighPass(FilterPole& pole, int64_t input) {
  input = Limited(input);
  pole.state = Scaled(pole.state + (input - pole.lastInput), pole.coefficient);
  pole.lastInput = input;
  return pole.state;
}

// y = y' + b (x - y').
inline int64_t LowPass(FilterPole& pole, int64_t input) {
  pole.state += Scaled(Limited(input) - pole.state, pole.coefficient);
  return pole.state;
}

inline void Store(uint8_t* out, int64_t value) {
  const int64_t whole = (value + (int64_t{1} << (kStateBits - 1))) >> kStateBits;
  StoreSample(out, static_cast<int16_t>(std::clamp<int64_t>(whole, -32768, 32767)));
}

}  // namespace

int32_t GainForDecibels(double decibels) {
  return static_cast<int32_t>(std::llround(std::pow(10.0, decibels / 20.0) * kUnityGain));
}

void OutputStage::Configure(OutputFilter filter, int sampleRate, int channels, int32_t gain) {
  filter_ = filter;
  sampleRate_ = sampleRate;
  channels_ = std::clamp(channels, 1, 2);
  gain_ = gain;
  Reset();
}

void OutputStage::Reset() {
  primed_ = false;
  // Where 14 kHz is at or above half the rate there is nothing for the
  // low-pass to do: it is left out.
  lowPass_ = filter_ == OutputFilter::kNes && sampleRate_ > 2 * kNesHighCornerHz;
  const bool nes = filter_ == OutputFilter::kNes;
  for (Side& side : sides_) {
    side = {};
    side.lowPass.coefficient = Coefficient(1.0 - Decay(kNesHighCornerHz, sampleRate_));
    side.highPass[0].coefficient =
        Coefficient(Decay(nes ? kNesLowCornerHz : kFamicomCornerHz, sampleRate_));
    side.highPass[1].coefficient = Coefficient(Decay(kNesMidCornerHz, sampleRate_));
    side.famicom.Configure(Decay(kFamicomCornerHz, sampleRate_));
  }
}

void OutputStage::Prime(const int32_t* values) {
  for (int side = 0; side < channels_; ++side) {
    const int64_t input = Limited(int64_t{values[side]} * gain_);
    Side& s = sides_[side];
    // The low-pass passes the level, the high-passes take it as their past.
    s.lowPass.state = input;
    s.highPass[0].lastInput = input;
    s.highPass[1].lastInput = 0;
    s.famicom.Prime(values[side]);
  }
  primed_ = true;
}

// The low-pass first, so that the high-passes after it take away the unit
// its rounding may keep.
template <OutputFilter kFilter, bool kLowPass>
inline int64_t Filtered(OutputStage::Side& side, int64_t value) {
  if constexpr (kFilter != OutputFilter::kNone) {
    if constexpr (kLowPass) value = LowPass(side.lowPass, value);
    value = HighPass(side.highPass[0], value);
    if constexpr (kFilter == OutputFilter::kNes) value = HighPass(side.highPass[1], value);
  }
  return value;
}

template <OutputFilter kFilter, bool kLowPass, int kChannels>
void OutputStage::Run(const int32_t* values, int frames, uint8_t* out) {
  const int64_t gain = gain_;
  // The poles in locals, each side its own, which the stores of the output
  // bytes cannot alias: the state then stays in registers.
  Side left = sides_[0];
  Side right = sides_[1];
  for (int i = 0; i < frames; ++i) {
    const int k = kChannels * i;
    Store(out + 2 * k, Filtered<kFilter, kLowPass>(left, int64_t{values[k]} * gain));
    if constexpr (kChannels == 2) {
      Store(out + 2 * k + 2, Filtered<kFilter, kLowPass>(right, int64_t{values[k + 1]} * gain));
    }
  }
  sides_[0] = left;
  sides_[1] = right;
}

template <OutputFilter kFilter, bool kLowPass>
void OutputStage::RunSides(const int32_t* values, int frames, uint8_t* out) {
  if (channels_ == 2) {
    Run<kFilter, kLowPass, 2>(values, frames, out);
  } else {
    Run<kFilter, kLowPass, 1>(values, frames, out);
  }
}

// The Famicom's high-pass takes the mix before the gain: the gain scales
// its output. Stereo sides are taken apart in runs, each run through its
// side's filter, and put together again.
void OutputStage::RunFamicom(const int32_t* values, int frames, uint8_t* out) {
  if (channels_ == 1) {
    sides_[0].famicom.Run(values, frames, gain_, out);
    return;
  }
  constexpr int kRun = 256;
  int32_t input[kRun];
  uint8_t samples[2][2 * kRun];
  for (int at = 0; at < frames; at += kRun) {
    const int count = std::min(kRun, frames - at);
    for (int side = 0; side < 2; ++side) {
      for (int i = 0; i < count; ++i) input[i] = values[2 * (at + i) + side];
      sides_[side].famicom.Run(input, count, gain_, samples[side]);
    }
    uint8_t* run = out + 4 * at;
    for (int i = 0; i < count; ++i) {
      std::memcpy(run + 4 * i, samples[0] + 2 * i, 2);
      std::memcpy(run + 4 * i + 2, samples[1] + 2 * i, 2);
    }
  }
}

void OutputStage::Process(const int32_t* values, int frames, uint8_t* out) {
  if (frames <= 0) return;
  if (!primed_ && filter_ != OutputFilter::kNone) {
    Prime(values);
    for (int side = 0; side < channels_; ++side) Store(out + 2 * side, 0);
    values += channels_;
    out += 2 * channels_;
    --frames;
  }
  switch (filter_) {
    case OutputFilter::kNone:
      RunSides<OutputFilter::kNone, false>(values, frames, out);
      break;
    case OutputFilter::kFamicom:
      RunFamicom(values, frames, out);
      break;
    case OutputFilter::kNes:
      if (lowPass_) {
        RunSides<OutputFilter::kNes, true>(values, frames, out);
      } else {
        RunSides<OutputFilter::kNes, false>(values, frames, out);
      }
      break;
  }
}

}  // namespace brimtone
