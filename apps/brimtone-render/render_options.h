#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "feature_options.h"
#include "mix_options.h"
#include "player/play_timing.h"

namespace brimtone::render {

// Longest stretch rendered in one run: twelve hours of 16-bit mono at
// 44.1 kHz fit a WAV file's 4 GiB; other formats may not, and are refused
// when the sound would not fit.
constexpr double kMaxSeconds = 12 * 3600;
constexpr double kDefaultSeconds = 150;

struct RenderOptions {
  std::string nsfFile;
  std::optional<unsigned> track;  // counted from 1; none: the file's starting track
  uint64_t frames = 0;
  // The length asked for in seconds, when it was: the file's frames, which
  // are the same on both regions but for a few in twelve hours, follow it.
  std::optional<double> seconds;
  bool lengthGiven = false;  // by -s or --frames
  std::string output;        // "-" for raw PCM on standard output
  std::optional<std::string> tracePath;
  uint32_t traceFrom = 0;
  uint32_t traceTo = 0;
  bool append = false;
  bool yes = false;
  bool quiet = false;
  FeatureOptions features;
  MixOptions mix;
};

// Frames of the timing that cover the given number of seconds, rounded up.
uint64_t FramesForSeconds(double seconds, const PlayTiming& timing = {});

// The default output: the NSF file's name with .wav, in the current directory.
std::string DefaultOutputFor(const std::string& nsfFile);

struct ParseResult {
  enum Kind { Run, Help, Error } kind = Run;
  // Help: the text for standard output (the help or the version), then exit
  // 0; Error: the error's one line.
  std::string text;
};

ParseResult ParseRenderOptions(int argc, const char* const* argv, RenderOptions& options);

}  // namespace brimtone::render
