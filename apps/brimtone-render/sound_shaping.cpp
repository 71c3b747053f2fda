/*
 * Shapes 16-bit little-endian samples on their way to the file and tells when a track has gone
 * quiet. The sinks wrap one another and copy the inner sink's error outward when a call fails, as
 * the caller asks only the outermost one. Writes come first, then Close, which lets out what a
 * fade still holds, then Commit. The silence detector stands outside this chain and only reads
 * samples.
 */
#include "sound_shaping.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "player/frame_loop.h"

namespace brimtone::render {
namespace {

constexpr size_t kChunkSamples = kBufferBytes / 2;  // what one sink write takes, in mono

int16_t SampleAt(const uint8_t* bytes, int i) {
  return static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
}

}  // namespace

uint64_t SamplesForSeconds(double seconds, int sampleRate) {
  return static_cast<uint64_t>(std::llround(seconds * sampleRate));
}

FadeSink::FadeSink(std::unique_ptr<AudioSink> sink, uint64_t fadeFrames, int channels)
    : sink_(std::move(sink)),
      channels_(static_cast<size_t>(channels)),
      fadeSamples_(static_cast<size_t>(fadeFrames) * channels_) {}

std::unique_ptr<AudioSink> WithFade(std::unique_ptr<AudioSink> sink, double fadeSeconds,
                                    PcmLayout layout) {
  if (!sink || fadeSeconds <= 0) return sink;
  return std::make_unique<FadeSink>(
      std::move(sink), SamplesForSeconds(fadeSeconds, layout.sampleRate), layout.channels);
}

bool SoundWatchSink::Write(const uint8_t* bytes, int count) {
  // A sample is nonzero exactly when one of its two bytes is, so nothing needs decoding.
  // RenderFile puts this watch outside the fade, so it sees the levels before they are faded.
  for (int i = 0; i < count && !sounded_; ++i) sounded_ = bytes[i] != 0;
  if (sink_->Write(bytes, count)) return true;
  error_ = sink_->error();
  return false;
}

bool SoundWatchSink::Close() {
  if (sink_->Close()) return true;
  error_ = sink_->error();
  return false;
}

bool SoundWatchSink::Commit() {
  if (sink_->Commit()) return true;
  error_ = sink_->error();
  return false;
}

bool FadeSink::Took(bool done) {
  if (!done) error_ = sink_->error();
  return done;
}

bool FadeSink::Pass(const int16_t* samples, size_t count) {
  // Room for kChunkSamples frames of two channels, two bytes a sample; channels_ must not exceed
  // 2.
  uint8_t bytes[kChunkSamples * 2 * 2];
  const size_t chunk = kChunkSamples * channels_;
  for (size_t done = 0; done < count;) {
    const size_t n = std::min(chunk, count - done);
    for (size_t i = 0; i < n; ++i) {
      const auto sample = static_cast<uint16_t>(samples[done + i]);
      bytes[2 * i] = static_cast<uint8_t>(sample & 0xFF);
      bytes[2 * i + 1] = static_cast<uint8_t>(sample >> 8);
    }
    if (!Took(sink_->Write(bytes, static_cast<int>(2 * n)))) return false;
    done += n;
  }
  return true;
}

bool FadeSink::Write(const uint8_t* bytes, int count) {
  for (int i = 0; i < count / 2; ++i) held_.push_back(SampleAt(bytes, i));
  // Passed on in stretches, so that the held samples are not moved per frame.
  if (held_.size() < 2 * fadeSamples_ + kChunkSamples * channels_) return true;
  const size_t passed = held_.size() - fadeSamples_;
  const bool written = Pass(held_.data(), passed);
  held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(passed));
  return written;
}

bool FadeSink::Close() {
  const size_t tail = std::min(fadeSamples_, held_.size()) / channels_;  // in frames
  const size_t kept = held_.size() - tail * channels_;
  for (size_t i = 0; i < tail * channels_; ++i) {
    // Level f of the tail's frames: (tail - 1 - f) / (tail - 1), 0 for a
    // tail of one.
    const int64_t steps = static_cast<int64_t>(tail) - 1;
    const auto frame = static_cast<int64_t>(i / channels_);
    int16_t& sample = held_[kept + i];
    // Multiplied before dividing, in 64 bits: five frames at level 1000 become 1000, 750, 500,
    // 250, 0.
    sample = static_cast<int16_t>(steps == 0 ? 0 : sample * (steps - frame) / steps);
  }
  const bool written = Pass(held_.data(), held_.size());
  held_.clear();
  return written && Took(sink_->Close());
}

bool FadeSink::Commit() { return Took(sink_->Commit()); }

// State carries over between calls, so a hold can span many frames. Levels 0, 5, 9 only rise; a 7
// after them turns, which counts as sound and restarts held_ at 1.
bool SilenceWatch::Heard(const int16_t* samples, int count) {
  for (int i = 0; i < count; ++i) {
    const int16_t sample = samples[i];
    if (!started_) {
      started_ = true;
      level_ = sample;
    }
    if (sample == level_) {
      ++held_;
      continue;
    }
    const int direction = sample > level_ ? 1 : -1;
    if (direction_ != 0 && direction != direction_) sounded_ = true;
    direction_ = direction;
    level_ = sample;
    held_ = 1;
  }
  // Tested after the whole batch, so a hold broken later in it does not count.
  return sounded_ && held_ >= needed_;
}

}  // namespace brimtone::render
