#pragma once

#include <string>
#include <utility>
#include <vector>

#include "player/output_stage.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace brimtone::render {

constexpr double kMinGainDb = -40;
constexpr double kMaxGainDb = 20;
constexpr int kMinRate = 8000;
constexpr int kMaxRate = 192000;

// The renderer's mix controls: the output filter, gains, muted and soloed
// voices, stereo with each voice's pan, and the sample rate.
struct MixOptions {
  OutputFilter filter = OutputFilter::kFamicom;
  double gainDb = 0;
  // Mixing channel and decibels, in the order given: a later one for the
  // same channel replaces an earlier.
  std::vector<std::pair<int, double>> voiceGains;
  std::vector<int> muted;
  std::vector<int> soloed;
  bool stereo = false;
  std::vector<std::pair<int, int>> pans;  // mixing channel, -100..100
  int sampleRate = 44100;

  // Whether the channel is heard in the mix: neither muted nor left out by
  // a solo.
  bool Audible(int channel) const;
  int Channels() const { return stereo ? 2 : 1; }
};

// The option texts as given, checked after parsing.
struct MixArgs {
  std::string filter;
  std::vector<std::string> gains;
  std::vector<std::string> mutes;
  std::vector<std::string> solos;
  std::vector<std::string> pans;
  std::string rate;
};

void AddMixOptions(CLI::App& app, MixOptions& options, MixArgs& args);

// Checks the values; returns the error's one line, or nothing.
std::string CheckMixOptions(const MixArgs& args, MixOptions& options);

// Sets the engine's channels and the frame loop's output for the options;
// after the file is loaded, before the first render.
void ApplyMixOptions(const MixOptions& options);

}  // namespace brimtone::render
