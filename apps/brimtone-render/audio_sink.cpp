#include "audio_sink.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "player/frame_loop.h"

namespace brimtone::render {
namespace {

constexpr int kSampleRate = 44100;

class RawSink final : public AudioSink {
 public:
  bool Write(const uint8_t* bytes, int count) override {
    return std::fwrite(bytes, 1, static_cast<size_t>(count), stdout) == static_cast<size_t>(count);
  }
  bool Close() override { return std::fflush(stdout) == 0 && !std::ferror(stdout); }
};

class SndfileSink final : public AudioSink {
 public:
  explicit SndfileSink(SNDFILE* file) : file_(file) {}
  ~SndfileSink() override {
    if (file_) sf_close(file_);
  }

  bool Write(const uint8_t* bytes, int count) override {
    const int samples = std::min(count / 2, kBufferBytes / 2);
    for (int i = 0; i < samples; ++i) {
      samples_[i] = static_cast<short>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    return sf_write_short(file_, samples_, samples) == samples;
  }

  bool Close() override {
    SNDFILE* file = file_;
    file_ = nullptr;
    return sf_close(file) == 0;
  }

 private:
  SNDFILE* file_;
  short samples_[kBufferBytes / 2];
};

bool EndsWith(const std::string& text, const char* suffix) {
  const size_t n = std::strlen(suffix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(text[text.size() - n + i]);
    if (std::tolower(c) != suffix[i]) return false;
  }
  return true;
}

}  // namespace

bool AudioFormatFor(const std::string& output, AudioFormat& format) {
  if (output == "-") {
    format = AudioFormat::Raw;
  } else if (EndsWith(output, ".wav")) {
    format = AudioFormat::Wav;
  } else if (EndsWith(output, ".flac")) {
    format = AudioFormat::Flac;
  } else {
    return false;
  }
  return true;
}

std::unique_ptr<AudioSink> OpenAudioSink(const std::string& output, AudioFormat format,
                                         std::string& error) {
  if (format == AudioFormat::Raw) return std::make_unique<RawSink>();
  SF_INFO info{};
  info.samplerate = kSampleRate;
  info.channels = 1;
  info.format = (format == AudioFormat::Wav ? SF_FORMAT_WAV : SF_FORMAT_FLAC) | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(output.c_str(), SFM_WRITE, &info);
  if (!file) {
    error = sf_strerror(nullptr);
    return nullptr;
  }
  return std::make_unique<SndfileSink>(file);
}

}  // namespace brimtone::render
