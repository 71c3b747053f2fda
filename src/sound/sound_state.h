#pragma once

#include <cstdint>

#include "sound/pending_writes.h"

// The engine's records and its one module-level state. Internal to the sound
// engine (and its tests); the rest of the program uses sound_engine.h.
namespace brimtone {

// Mixing channels: index of ChannelVolume/ChannelPan/ChannelEnable and bit of
// the SoundRebuildTables mask.
enum MixChannel : int {
  kChSquare1 = 0,
  kChSquare2 = 1,
  kChTriangle = 2,
  kChNoise = 3,
  kChDmc = 4,
  kChVrc6Pulse1 = 5,
  kChVrc6Pulse2 = 6,
  kChVrc6Saw = 7,
  kChMmc5Square1 = 8,
  kChMmc5Square2 = 9,
  kChMmc5Pcm = 10,
  kChN163First = 11,
  kChFds = 19,
  kChVrc7First = 20,  // its channels 0-5 on 20-25
  kChS5bFirst = 26,   // its channels A, B, C on 26, 27, 28
  kMixChannelCount = 29,
};

// Expansion-chip bits as the NSF header's expansion byte gives them; a file
// may name several.
enum ExpansionChip : uint8_t {
  kChipNone = 0,
  kChipVrc6 = 1,
  kChipVrc7 = 2,
  kChipFds = 4,
  kChipMmc5 = 8,
  kChipN163 = 16,
  kChipSunsoft5b = 32,
};

// The leading fields of squares and noise, so that one ClockEnvelope and the
// shared register writes serve both.
struct EnvelopeVoice {
  uint16_t period;
  int32_t timer;
  uint8_t lengthEnabled;
  uint8_t lengthCounter;
  uint8_t enabled;
  uint8_t volume;
  uint8_t decayLevel;
  uint8_t envelopeEnabled;
  uint8_t envelopeLoop;
  uint8_t envelopePeriod;
  uint8_t envelopeDivider;
};

struct SquareChannel : EnvelopeVoice {
  uint8_t negateAdjust;
  uint8_t sweepEnabled;
  uint8_t muted;
  uint8_t sweepNegate;
  uint8_t sweepShift;
  uint8_t sweepPeriod;
  uint8_t sweepDivider;
  uint8_t dutySteps;
  uint8_t step;
  int16_t tableLeft[16];
  int16_t tableRight[16];
  int32_t sumLeft;
  int32_t sumRight;
};

struct TriangleChannel {
  uint8_t step;
  uint8_t linearReload;
  uint8_t linearCounter;
  uint8_t linearCounting;
  uint8_t linearControl;
  uint8_t linearPending;
  uint16_t period;
  int32_t timer;
  uint8_t lengthEnabled;
  uint8_t lengthCounter;
  uint8_t enabled;
  int16_t tableLeft[32];
  int16_t tableRight[32];
  int32_t sumLeft;
  int32_t sumRight;
};

struct NoiseChannel : EnvelopeVoice {
  uint16_t shiftRegister;
  // Long mode until $400E says otherwise, as at power-on: with no tap the
  // register would shift down to 0 and stay there for the whole play.
  uint8_t tapShift = 1;
  uint8_t outputBit;
  int16_t tableLeft[16];
  int16_t tableRight[16];
  int32_t sumLeft;
  int32_t sumRight;
};

struct DmcChannel {
  uint8_t irqEnabled;
  uint8_t irqFlag;
  uint8_t loop;
  uint8_t active;
  uint16_t ratePeriod;
  int32_t timer;
  uint8_t level;
  uint8_t gainIndex;
  uint8_t currentBank;
  uint16_t currentOffset;
  uint8_t startBank;
  uint16_t startOffset;
  const uint8_t* banks[8];
  uint8_t shiftByte;
  uint8_t bitsLeft;
  uint16_t bytesLeft;
  uint16_t sampleLength;
  int16_t tableLeft[128];
  int16_t tableRight[128];
  float TriNoiseGain[128];
  int32_t sumLeft;
  int32_t sumRight;
  uint8_t DmcSmoothing;
  uint8_t noJump;
  uint8_t slewTarget;
  int32_t slewTimer;
};

struct Mmc5Pcm {
  uint8_t enabled;
  uint8_t level;
  int16_t tableLeft[256];
  int16_t tableRight[256];
  int32_t sumLeft;
  int32_t sumRight;
};

// The engine-wide state with its initial values, followed by the voices it
// owns (the VRC6 and Namco 163 voices keep their own records).
struct SoundEngine {
  int32_t sampleRate = 44100;
  uint8_t bitsPerSample = 16;
  uint8_t channelCount = 1;
  uint8_t bytesPerFrame = 2;
  uint8_t sequencerLength = 3;
  uint8_t frameIrqEnabled = 1;
  float frameStepCycles = 7457.5f;
  float frameCountdown = 7457.5f;
  float cpuClock = 1789772.75f;
  float MasterVolume = 1.0f;
  int32_t bytesWritten = 0;
  uint8_t sequencerStep = 0;
  uint8_t frameIrqFlag = 0;
  uint8_t dmcRateRow = 0;  // 16: the PAL rows of the DMC rate and noise period tables
  uint32_t currentCycle = 0;
  uint8_t chips = kChipNone;  // the expansion chips played, a set of ExpansionChip bits
  uint8_t* bufferStart = nullptr;
  uint8_t* writePointer = nullptr;
  int32_t bufferCapacity = 0;
  float cyclesPerSample = 0.0f;
  float sampleCountdown = 0.0f;
  int32_t cyclesInSample = 0;
  uint8_t TriangleSymmetric = 0;
  // The DMC as on the console, for files that use IRQs, which time
  // themselves by one-byte samples and draw waves through $4011: a one-byte
  // sample ($4013 = 0) starts, and $4011 loads the level at once whatever
  // the smoothing option.
  uint8_t consoleDmc = 0;
  uint8_t ChannelEnable[kMixChannelCount] = {};
  uint8_t ChannelVolume[kMixChannelCount] = {};
  int8_t ChannelPan[kMixChannelCount] = {};
  float ChannelScale[kMixChannelCount] = {};

  SquareChannel square1{};
  SquareChannel square2{};
  TriangleChannel triangle{};
  NoiseChannel noise{};
  DmcChannel dmc{};
  SquareChannel mmc5Square1{};
  SquareChannel mmc5Square2{};
  Mmc5Pcm mmc5Pcm{};

  PendingWrite pendingWrites[kPendingWrites]{};
  int pendingCount = 0;
  // The DMC fetches before the last held-back write, already returned to
  // the CPU as stalls (writes are held back while it plays only when its
  // fetches are known ahead).
  uint32_t pendingFetches = 0;
};

extern SoundEngine sound;

}  // namespace brimtone
