/*
 * Turns a stream of 16-bit little-endian PCM bytes into raw bytes on standard output or into a WAV
 * or FLAC file encoded by libsndfile. AudioFormatFor picks the format from the output name, and
 * OpenAudioSink builds the matching sink, or returns nullptr with a reason. A caller then writes,
 * closes and commits, in that order: for a file, Close ends the encoder before it finishes the
 * OutputFile, and Commit goes on to that OutputFile. A failing call leaves its reason in error_.
 */
#include "audio_sink.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "machine/output_file.h"

namespace brimtone::render {
namespace {

// Reads errno, so it must run before another library call can change it.
std::string SystemError() { return errno == EPIPE ? "the pipe was closed" : std::strerror(errno); }

class RawSink final : public AudioSink {
 public:
  bool Write(const uint8_t* bytes, int count) override {
    if (std::fwrite(bytes, 1, static_cast<size_t>(count), stdout) == static_cast<size_t>(count)) {
      return true;
    }
    error_ = SystemError();
    return false;
  }
  bool Close() override {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    error_ = SystemError();
    return false;
  }
};

// A WAV file's sizes are 32-bit: its sound must end before 4 GiB, less the
// header, or players read the wrapped size as a few minutes.
constexpr uint64_t kWavDataLimit = 0xFFFFFFFFull - 1024;

class SndfileSink final : public AudioSink {
 public:
  SndfileSink(std::unique_ptr<OutputFile> file, SNDFILE* sound, int channels)
      : file_(std::move(file)), sound_(sound), channels_(channels) {}
  // sound_ is still set only when Close was not called. file_ is destroyed after this body, so the
  // descriptor outlives the encoder that writes to it.
  ~SndfileSink() override {
    if (sound_) sf_close(sound_);
  }

  bool Write(const uint8_t* bytes, int count) override {
    // Whole sample frames only.
    const int samples = count / (2 * channels_) * channels_;
    samples_.resize(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i) {
      // Low byte first, whatever the host's byte order: bytes 0x34 0x12 become 0x1234.
      samples_[i] = static_cast<short>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    // Cleared so that a nonzero errno afterwards belongs to this write; if it stays 0,
    // libsndfile's own message is used.
    errno = 0;
    if (sf_write_short(sound_, samples_.data(), samples) == samples) return true;
    error_ = errno != 0 ? SystemError() : sf_strerror(sound_);
    return false;
  }

  bool Close() override {
    // Leaves sound_ null, so that the destructor does not close the encoder a second time.
    SNDFILE* const sound = std::exchange(sound_, nullptr);
    // An encoder's failed write may show only in its error state.
    const int pending = sf_error(sound);
    errno = 0;
    const int closed = sf_close(sound);
    if (pending != 0 || closed != 0) {
      // The handle is gone after sf_close, so the text is looked up by number; the earlier error
      // goes before the one from closing.
      error_ = errno != 0 ? SystemError() : sf_error_number(pending != 0 ? pending : closed);
      return false;
    }
    return file_->Finish(error_);
  }

  bool Commit() override { return file_->Commit(error_); }

 private:
  std::unique_ptr<OutputFile> file_;
  SNDFILE* sound_;
  int channels_;
  std::vector<short> samples_;
};

bool EndsWith(const std::string& text, const char* suffix) {
  const size_t n = std::strlen(suffix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    // Only the text is lowered, so suffix must be given in lower case. tolower needs an unsigned
    // char value, as a negative char would be undefined.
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
                                         std::string& error, PcmLayout layout,
                                         uint64_t soundBytes) {
  if (format == AudioFormat::Raw) return std::make_unique<RawSink>();
  if (format == AudioFormat::Wav && soundBytes > kWavDataLimit) {
    error =
        "a WAV file holds at most 4 GiB of sound: shorten the render, or name a .flac file or -";
    return nullptr;
  }
  SF_INFO info{};
  info.samplerate = layout.sampleRate;
  info.channels = layout.channels;
  info.format = (format == AudioFormat::Wav ? SF_FORMAT_WAV : SF_FORMAT_FLAC) | SF_FORMAT_PCM_16;
  auto file = std::make_unique<OutputFile>();
  if (!file->Create(output, false, error)) return nullptr;
  // The descriptor stays the file's own, closed only once it is complete.
  SNDFILE* sound = sf_open_fd(file->fd(), SFM_WRITE, &info, SF_FALSE);
  if (!sound) {
    // With no handle to ask, a null one gives the reason of the failed open.
    error = sf_strerror(nullptr);
    return nullptr;
  }
  return std::make_unique<SndfileSink>(std::move(file), sound, layout.channels);
}

}  // namespace brimtone::render
