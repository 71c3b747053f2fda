/*
 * Configures the one global engine state and puts it back to a starting point for a new play. A
 * setter that takes effect on rendering first calls FlushPendingWrites, so that register writes
 * held back under the old settings are rendered with them. Volume, pan and scale act through the
 * voices' level tables, which is why changing them ends in SoundRebuildTables with a bit for each
 * channel concerned. SoundReset starts its countdowns and write pointer from the current clocks,
 * format and buffer, so those are set before it.
 */
#include "sound/sound_engine.h"

#include <initializer_list>

#include "sound/apu/voices.h"
#include "sound/chip_set.h"
#include "sound/fds/fds.h"
#include "sound/n163/n163.h"
#include "sound/pending_writes.h"
#include "sound/s5b/s5b.h"
#include "sound/sound_state.h"
#include "sound/vrc6/vrc6.h"
#include "sound/vrc7/vrc7.h"

namespace brimtone {

SoundEngine sound;

namespace {

// All bits of -1 are set, so the mask covers every mixing channel.
constexpr int kAllChannels = -1;
constexpr int kTriangleMask = 1 << kChTriangle;

// A shorter sample period takes effect at once; a longer one only from the
// next sample, so the wait for the next sample never shrinks below zero.
void SetCyclesPerSample() {
  // At the default clock, 44100 Hz gives about 40.58 cycles a sample and 48000 Hz about 37.29; a
  // countdown standing at 40 is then cut to 37.29. Callers let neither the clock nor the rate fall
  // below 1, so the division is sound.
  sound.cyclesPerSample = sound.cpuClock / static_cast<float>(sound.sampleRate);
  if (sound.sampleCountdown > sound.cyclesPerSample) sound.sampleCountdown = sound.cyclesPerSample;
}

template <typename Voice>
void ClearSums(Voice& voice) {
  // The sums hold level times cycles of a sample still open; left in place they would leak into
  // the first sample of the next play.
  voice.sumLeft = 0;
  voice.sumRight = 0;
}

// Period, duty and envelope keep their old values until the program writes them: with the voice
// disabled and its length at 0 they are not needed yet. The level tables stay too, as they follow
// the settings and not the play.
void ResetSquare(SquareChannel& square, uint8_t negateAdjust) {
  square.negateAdjust = negateAdjust;
  square.enabled = 0;
  square.lengthCounter = 0;
  ClearSums(square);
}

void ResetMmc5() {
  for (SquareChannel* square : {&sound.mmc5Square1, &sound.mmc5Square2}) {
    square->enabled = 0;
    square->lengthCounter = 0;
    square->muted = 1;
    square->sweepEnabled = 0;
    ClearSums(*square);
  }
  sound.mmc5Pcm.enabled = 0;
  // The middle of the 256 table entries.
  sound.mmc5Pcm.level = 128;
  ClearSums(sound.mmc5Pcm);
}

}  // namespace

// Overwrites the volume, pan, enable and scale of every channel, so it has to run before the
// setters for them. MasterVolume, the clocks and the output format are left as they are.
void SoundInit() {
  FlushPendingWrites();
  for (int channel = 0; channel < kMixChannelCount; ++channel) {
    sound.ChannelVolume[channel] = 255;
    sound.ChannelPan[channel] = 0;
    sound.ChannelEnable[channel] = 1;
    sound.ChannelScale[channel] = 1.0f;
  }
  BuildTriNoiseGain(sound.dmc.TriNoiseGain);
  sound.dmc.DmcSmoothing = 0;
  sound.TriangleSymmetric = 0;
  // Comes after the loop and the triangle option, since the tables are built from those values.
  SoundRebuildTables(kAllChannels);
  SetN163Clock(sound.cpuClock);
  SetVrc7Clock(sound.cpuClock);
}

// A negative argument leaves its option as it was: (-1, 1, -1) only turns smoothing on and
// rebuilds nothing.
void SoundSetOutputOptions(float volume, int smoothing, int triangleSymmetric) {
  FlushPendingWrites();
  const bool volumeTaken = volume >= 0.0f;
  if (volumeTaken) sound.MasterVolume = volume;
  if (smoothing >= 0) sound.dmc.DmcSmoothing = smoothing > 0 ? 1 : 0;
  bool triangleChanged = false;
  if (triangleSymmetric >= 0) {
    const uint8_t symmetric = triangleSymmetric > 0 ? 1 : 0;
    triangleChanged = symmetric != sound.TriangleSymmetric;
    sound.TriangleSymmetric = symmetric;
  }
  // Rebuilding all channels includes the triangle, so a change of its shape needs a rebuild of its
  // own only when no volume was given.
  if (volumeTaken) {
    SoundRebuildTables(kAllChannels);
  } else if (triangleChanged) {
    SoundRebuildTables(kTriangleMask);
  }
}

void SoundSetChannelEnable(int channel, int enable) {
  if (channel < 0 || channel >= kMixChannelCount) return;
  FlushPendingWrites();
  // No table depends on this flag; it is looked up when the voices are mixed, so nothing is
  // rebuilt.
  sound.ChannelEnable[channel] = enable != 0 ? 1 : 0;
}

void SoundSetChannelVolume(int channel, int volume) {
  if (channel < 0 || channel >= kMixChannelCount || volume < 0 || volume > 255) return;
  FlushPendingWrites();
  sound.ChannelVolume[channel] = static_cast<uint8_t>(volume);
  SoundRebuildTables(1 << channel);
}

void SoundSetChannelPan(int channel, int pan) {
  if (channel < 0 || channel >= kMixChannelCount || pan < -127 || pan > 127) return;
  FlushPendingWrites();
  sound.ChannelPan[channel] = static_cast<int8_t>(pan);
  SoundRebuildTables(1 << channel);
}

void SoundSetChannelScale(int channel, float scale) {
  // Written as a negated range so that a NaN, which fails both comparisons, is refused as well.
  if (channel < 0 || channel >= kMixChannelCount || !(scale >= 0.0f && scale <= 1.0f)) return;
  FlushPendingWrites();
  sound.ChannelScale[channel] = scale;
  SoundRebuildTables(1 << channel);
}

void SoundSetClocks(int palFlag, float cpuClockHz, float frameStepCycles) {
  FlushPendingWrites();
  if (palFlag >= 0) sound.dmcRateRow = palFlag != 0 ? 16 : 0;
  if (cpuClockHz >= 1.0f) {
    sound.cpuClock = cpuClockHz;
    SetCyclesPerSample();
  }
  if (frameStepCycles >= 1.0f) {
    sound.frameStepCycles = frameStepCycles;
    // A shorter step also cuts the wait already running, as SetCyclesPerSample does for samples.
    if (sound.frameCountdown > frameStepCycles) sound.frameCountdown = frameStepCycles;
  }
  SetN163Clock(sound.cpuClock);
  SetVrc7Clock(sound.cpuClock);
}

void SoundSetFormat(int sampleRate, int bitsPerSample, int channelCount) {
  FlushPendingWrites();
  if (bitsPerSample == 8 || bitsPerSample == 16 || bitsPerSample == kWideBits) {
    sound.bitsPerSample = static_cast<uint8_t>(bitsPerSample);
  }
  if ((channelCount == 1 || channelCount == 2) && channelCount != sound.channelCount) {
    sound.channelCount = static_cast<uint8_t>(channelCount);
    SoundRebuildTables(kAllChannels);  // pan applies only in stereo
  }
  // Worked out again on every call, since either factor may have changed: stereo at 16 bits gives
  // 4 bytes, at kWideBits 8.
  sound.bytesPerFrame = static_cast<uint8_t>(sound.channelCount * sound.bitsPerSample / 8);
  if (sampleRate >= 1) {
    sound.sampleRate = sampleRate;
    SetCyclesPerSample();
  }
}

// Only a playing DMC reads the banks: writes held back while it plays are
// rendered first, so that its fetches before them read the banks they did.
void SoundSetBankPointer(int slot, const uint8_t* bank) {
  if (sound.dmc.active) FlushPendingWrites();
  // Only the pointer is kept, so the bank must stay in memory for as long as the DMC may fetch
  // from it.
  if (slot >= 0 && slot < 8) sound.dmc.banks[slot] = bank;
}

void SoundSetConsoleDmc(bool on) { sound.consoleDmc = on ? 1 : 0; }

void SoundReset(int expansion) {
  FlushPendingWrites();
  // Only a header byte names chips.
  sound.chips = expansion >= 0 && expansion <= 0xFF ? static_cast<uint8_t>(expansion & kPlayedChips)
                                                    : uint8_t{kChipNone};

  sound.frameCountdown = sound.frameStepCycles;
  sound.sampleCountdown = sound.cyclesPerSample;
  // Output not yet collected with SoundTakeBytes is dropped here.
  sound.writePointer = sound.bufferStart;
  sound.bytesWritten = 0;
  sound.currentCycle = 0;
  sound.cyclesInSample = 0;

  sound.frameIrqEnabled = 1;
  sound.frameIrqFlag = 0;
  sound.sequencerStep = 0;
  sound.sequencerLength = 3;

  ResetSquare(sound.square1, 1);
  ResetSquare(sound.square2, 0);

  TriangleChannel& triangle = sound.triangle;
  triangle.step = 0;
  triangle.enabled = 0;
  triangle.lengthCounter = 0;
  ClearSums(triangle);

  NoiseChannel& noise = sound.noise;
  // Must not be 0: a register of zeros only ever shifts in zeros, and the noise would never start.
  noise.shiftRegister = 1;
  noise.period = 2;
  noise.enabled = 0;
  noise.lengthCounter = 0;
  ClearSums(noise);

  DmcChannel& dmc = sound.dmc;
  dmc.irqEnabled = 0;
  dmc.irqFlag = 0;
  dmc.active = 0;
  dmc.level = 0;
  dmc.gainIndex = 0;
  // With the level at 0 and the target at 64, the DMC glides up to the middle of its 128 levels
  // unless SoundSettleDmc takes it there at once.
  dmc.slewTarget = 64;
  dmc.noJump = 1;
  ClearSums(dmc);

  // Every chip is reset, whether or not it is in sound.chips, so that no voice carries over from
  // an earlier play.
  Vrc6Reset();
  ResetMmc5();
  N163Reset();
  Vrc7Reset();
  FdsReset();
  S5bReset();
}

void SoundSettleDmc() {
  FlushPendingWrites();
  DmcChannel& dmc = sound.dmc;
  // While a sample plays, its bits move the level, so it is left alone.
  if (dmc.active) return;
  // The glide's end, and nothing else: the triangle and noise stay
  // unattenuated until the program writes or plays the DMC, as they do
  // while the glide runs.
  dmc.level = dmc.slewTarget;
  dmc.slewTimer = 0;
}

void SoundSetBuffer(uint8_t* buffer, int capacityBytes) {
  // Held-back writes are still rendered into the old buffer, which must therefore be valid until
  // this call returns. The count of bytes in it is then lost, so take it first.
  FlushPendingWrites();
  sound.bufferStart = buffer;
  sound.writePointer = buffer;
  sound.bytesWritten = 0;
  sound.bufferCapacity = capacityBytes;
}

// The count includes what the flush has just rendered. After a rewind the next render overwrites
// the same bytes from bufferStart, so the caller has to use them before that.
int SoundTakeBytes(int rewind) {
  FlushPendingWrites();
  const int bytes = sound.bytesWritten;
  if (rewind != 0) {
    sound.bytesWritten = 0;
    sound.writePointer = sound.bufferStart;
  }
  return bytes;
}

// Renumbers the current cycle only; the sample and frame countdowns run on unchanged. The flush
// comes first because held-back writes were timed on the old count.
void SoundSetCycle(uint32_t cycle) {
  FlushPendingWrites();
  sound.currentCycle = cycle;
}

}  // namespace brimtone
