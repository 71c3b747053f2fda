#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace brimtone::render {

// Where the rendered frames go: a WAV or FLAC file, or raw PCM on standard
// output. Frames arrive as the player queues them: signed 16-bit
// little-endian samples, left then right in stereo, at the layout's rate. A file is written under a
// temporary name and takes its own name only at Commit; one that is not
// committed is removed with the sink.
class AudioSink {
 public:
  virtual ~AudioSink() = default;
  virtual bool Write(const uint8_t* bytes, int count) = 0;
  // Completes the output; false when it could not be written out.
  virtual bool Close() = 0;
  // Puts the closed output in place.
  virtual bool Commit() { return true; }
  // Why the last call failed.
  const std::string& error() const { return error_; }

 protected:
  std::string error_;
};

enum class AudioFormat { Raw, Wav, Flac };

// The samples' rate and channels.
struct PcmLayout {
  int sampleRate = 44100;
  int channels = 1;
};

// The format the output name asks for: "-" is raw, .wav and .flac (in any
// case) name files; anything else is none.
bool AudioFormatFor(const std::string& output, AudioFormat& format);

// Opens the output for at most soundBytes of samples (an upper bound); on
// failure returns nullptr and says why in error. A WAV file's sizes are
// 32-bit, so one whose sound could pass 4 GiB is refused before anything is
// rendered.
std::unique_ptr<AudioSink> OpenAudioSink(const std::string& output, AudioFormat format,
                                         std::string& error, PcmLayout layout, uint64_t soundBytes);

}  // namespace brimtone::render
