#include "player/output_stage.h"

#include <algorithm>
#include <cmath>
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

int16_t Rounded(int64_t value) {
  const int64_t whole = (value + (int64_t{1} << (kStateBits - 1))) >> kStateBits;
  return static_cast<int16_t>(std::clamp<int64_t>(whole, -32768, 32767));
}

}  // namespace

int32_t GainForDecibels(double decibels) {
  return static_cast<int32_t>(std::llround(std::pow(10.0, decibels / 20.0) * kUnityGain));
}

FilterPole FilterPole::HighPass(double cornerHz, int sampleRate) {
  FilterPole pole;
  pole.highPass_ = true;
  pole.coefficient_ = Coefficient(Decay(cornerHz, sampleRate));
  return pole;
}

FilterPole FilterPole::LowPass(double cornerHz, int sampleRate) {
  FilterPole pole;
  pole.highPass_ = false;
  pole.coefficient_ = Coefficient(1.0 - Decay(cornerHz, sampleRate));
  return pole;
}

int64_t FilterPole::Step(int64_t input) {
  if (!primed_) {
    primed_ = true;
    lastInput_ = input;
    state_ = highPass_ ? 0 : input;
    return state_;
  }
  if (highPass_) {
    // y = a (y' + x - x'); the product truncated toward zero, so that with a
    // steady input the state shrinks by at least one unit a sample and
    // settles at exactly 0 instead of cycling.
    state_ = (state_ + input - lastInput_) * coefficient_ / kCoefficientOne;
    lastInput_ = input;
  } else {
    // y = y' + b (x - y').
    state_ += (input - state_) * coefficient_ / kCoefficientOne;
  }
  return state_;
}

void OutputStage::Configure(OutputFilter filter, int sampleRate, int channels, int32_t gain) {
  filter_ = filter;
  sampleRate_ = sampleRate;
  channels_ = std::clamp(channels, 1, 2);
  gain_ = gain;
  Reset();
}

void OutputStage::Reset() {
  for (Side& side : sides_) {
    poleCount_ = 0;
    FilterPole* const poles = side.poles;
    switch (filter_) {
      case OutputFilter::kNone:
        break;
      case OutputFilter::kFamicom:
        poles[poleCount_++] = FilterPole::HighPass(kFamicomCornerHz, sampleRate_);
        break;
      case OutputFilter::kNes:
        // The low-pass first, so that the high-passes after it take away the
        // unit it may keep from its rounding. Where 14 kHz is at or above
        // half the rate there is nothing for it to do: left out.
        if (sampleRate_ > 2 * kNesHighCornerHz) {
          poles[poleCount_++] = FilterPole::LowPass(kNesHighCornerHz, sampleRate_);
        }
        poles[poleCount_++] = FilterPole::HighPass(kNesLowCornerHz, sampleRate_);
        poles[poleCount_++] = FilterPole::HighPass(kNesMidCornerHz, sampleRate_);
        break;
    }
  }
}

void OutputStage::Process(const int32_t* values, int frames, uint8_t* out) {
  const int count = frames * channels_;
  for (int i = 0; i < count; ++i) {
    Side& side = sides_[i % channels_];
    int64_t value = int64_t{values[i]} * gain_;
    for (int p = 0; p < poleCount_; ++p) {
      value = side.poles[p].Step(std::clamp(value, -kInputLimit, kInputLimit));
    }
    const auto sample = static_cast<uint16_t>(Rounded(value));
    out[2 * i] = static_cast<uint8_t>(sample & 0xFF);
    out[2 * i + 1] = static_cast<uint8_t>(sample >> 8);
  }
}

}  // namespace brimtone
