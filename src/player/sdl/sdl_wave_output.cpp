#include "player/sdl/sdl_wave_output.h"

#include <cstring>

namespace brimtone {

namespace {
constexpr int kSampleRate = 44100;
// About 12 ms per callback: short enough that a Reset is heard at once.
constexpr Uint16 kCallbackSamples = 512;
}  // namespace

SdlWaveOutput::~SdlWaveOutput() { Close(); }

bool SdlWaveOutput::Open() {
  if (device_ != 0) return false;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec wanted{};
  wanted.freq = kSampleRate;
  wanted.format = AUDIO_S16LSB;
  wanted.channels = 1;
  wanted.samples = kCallbackSamples;
  wanted.callback = &SdlWaveOutput::Callback;
  wanted.userdata = this;
  SDL_AudioSpec obtained{};
  // No allowed changes: SDL converts to whatever the hardware wants, so the
  // callback always sees the format above.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (device_ == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  silence_ = obtained.silence;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

bool SdlWaveOutput::Prepare(WaveBuffer& buffer) {
  if (device_ == 0 || buffer.data == nullptr || buffer.capacity <= 0) return false;
  buffer.prepared = true;
  return true;
}

void SdlWaveOutput::Queue(WaveBuffer& buffer) {
  if (device_ == 0 || !buffer.prepared) {
    buffer.done.store(true, std::memory_order_release);
    return;
  }
  SDL_LockAudioDevice(device_);
  queue_.Push(buffer);
  SDL_UnlockAudioDevice(device_);
}

void SdlWaveOutput::Reset() {
  if (device_ == 0) return;
  // SDL calls the callback under this lock: once it is held no block is being
  // read, and the next callback finds the queue empty and plays silence.
  SDL_LockAudioDevice(device_);
  queue_.HandBackAll();
  SDL_UnlockAudioDevice(device_);
}

void SdlWaveOutput::Unprepare(WaveBuffer& buffer) { buffer.prepared = false; }

void SdlWaveOutput::Close() {
  if (device_ == 0) return;
  // Closing joins SDL's audio thread; no callback runs after it.
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  queue_.HandBackAll();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlWaveOutput::Callback(void* self, Uint8* stream, int size) {
  static_cast<SdlWaveOutput*>(self)->Fill(stream, size);
}

void SdlWaveOutput::Fill(Uint8* stream, int size) {
  const int copied = queue_.Drain(stream, size);
  if (copied < size) std::memset(stream + copied, silence_, static_cast<size_t>(size - copied));
}

std::unique_ptr<WaveOutput> MakeSdlWaveOutput() { return std::make_unique<SdlWaveOutput>(); }

}  // namespace brimtone
