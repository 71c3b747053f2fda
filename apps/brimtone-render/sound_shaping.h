#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio_sink.h"

namespace brimtone::render {

// Sample frames of a length in seconds at a rate, rounded to the nearest.
uint64_t SamplesForSeconds(double seconds, int sampleRate = 44100);

// Passes the samples on to its sink unchanged, except the last fadeFrames
// sample frames of the render, which it holds back until Close and then
// fades linearly: the first of them keeps its level, the last is 0. A
// render shorter than the fade fades as a whole.
class FadeSink final : public AudioSink {
 public:
  FadeSink(std::unique_ptr<AudioSink> sink, uint64_t fadeFrames, int channels = 1);
  bool Write(const uint8_t* bytes, int count) override;
  bool Close() override;
  bool Commit() override;

 private:
  bool Pass(const int16_t* samples, size_t count);
  // The sink's result, with its reason when it failed.
  bool Took(bool done);

  std::unique_ptr<AudioSink> sink_;
  size_t channels_;
  size_t fadeSamples_;  // the frames' samples
  std::vector<int16_t> held_;
};

// The sink, behind a fade of the given length when there is one; none
// stays none.
std::unique_ptr<AudioSink> WithFade(std::unique_ptr<AudioSink> sink, double fadeSeconds,
                                    PcmLayout layout = {});

// Passes everything on and notes whether any sample was other than 0.
class SoundWatchSink final : public AudioSink {
 public:
  explicit SoundWatchSink(std::unique_ptr<AudioSink> sink) : sink_(std::move(sink)) {}
  bool Write(const uint8_t* bytes, int count) override;
  bool Close() override;
  bool Commit() override;
  bool sounded() const { return sounded_; }

 private:
  std::unique_ptr<AudioSink> sink_;
  bool sounded_ = false;
};

// Watches a track's output for the moment it has held one level for a
// given number of samples after its first sound. Sound begins where the
// output first turns, rising and then falling or the other way round: the
// DMC's glide to its centre level when a track starts is a ramp, not sound.
class SilenceWatch {
 public:
  explicit SilenceWatch(uint64_t samples) : needed_(samples) {}
  // Takes one frame's samples; true once the level has held long enough.
  bool Heard(const int16_t* samples, int count);

 private:
  uint64_t needed_;
  bool started_ = false;
  bool sounded_ = false;
  int direction_ = 0;  // of the last change: 1 up, -1 down, 0 none yet
  int16_t level_ = 0;
  uint64_t held_ = 0;
};

}  // namespace brimtone::render
