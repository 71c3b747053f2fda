#include "sound/fds/fds.h"

#include <cstring>

#include "sound/fds/fds_voice.h"

namespace brimtone {

FdsVoice fdsVoice;

namespace {

// What the disk BIOS writes before a tune runs: the volume envelope off at
// gain 0 ($4080 = $80) and the envelope master speed $E8. Rips rely on it;
// that players must set them is reported practice, not part of the format.
constexpr uint8_t kBiosVolume = 0x80;
constexpr uint8_t kBiosMasterSpeed = 0xE8;

// Bits 7-6 of every read are open bus, the high byte of the address, as for
// the engine's other reads ($40: the documented 01, from one source).
constexpr uint8_t kOpenBus = 0x40;

// Master volume 1, 2/3, 2/4, 2/5 of full (one documentary source). Whether
// the chip latches it at wave position 0, as it does the volume, is not
// documented: it applies at once.
constexpr int kMasterNumerator[kFdsMasters] = {1, 2, 2, 2};
constexpr int kMasterDenominator[kFdsMasters] = {1, 3, 4, 5};

int8_t SignExtend7(uint8_t value) {
  return static_cast<int8_t>(static_cast<int8_t>(value << 1) >> 1);
}

// $4080 or $4084. The speed is taken whatever the mode; only a disabled
// envelope takes it as its gain. Either way the timer starts a full period.
void WriteEnvelope(FdsEnvelope& envelope, uint8_t value, uint8_t masterSpeed) {
  envelope.speed = value & 0x3F;
  envelope.up = value & 0x40;
  envelope.off = value & 0x80;
  if (envelope.off) envelope.gain = envelope.speed;
  envelope.timer = FdsEnvelopePeriod(envelope.speed, masterSpeed);
}

void WritePitchHigh(FdsVoice& fds, uint8_t value) {
  fds.wavePitch = static_cast<uint16_t>((fds.wavePitch & 0x0FF) | ((value & 0x0F) << 8));
  fds.envelopeHalt = value & 0x40;
  fds.waveHalt = value & 0x80;
  if (fds.envelopeHalt) {
    fds.volume.timer = FdsEnvelopePeriod(fds.volume.speed, fds.masterSpeed);
    fds.sweep.timer = FdsEnvelopePeriod(fds.sweep.speed, fds.masterSpeed);
  }
  if (fds.waveHalt) {
    // Held at the start; released, the wave restarts from there.
    fds.waveAcc = 0;
    fds.wavePos = 0;
    LatchVolume(fds);
  }
}

void WriteModHigh(FdsVoice& fds, uint8_t value) {
  fds.modFreq = static_cast<uint16_t>((fds.modFreq & 0x0FF) | ((value & 0x0F) << 8));
  fds.modForce = value & 0x40;
  fds.modHalt = value & 0x80;
  // The first step after the table restarts comes a full period later.
  if (fds.modHalt) fds.modAcc = 0;
}

// Each entry serves two steps: a write fills the entry at the position and
// moves on by one entry.
void WriteModTable(FdsVoice& fds, uint8_t value) {
  if (!fds.modHalt) return;
  fds.modTable[fds.modPos >> 1] = value & 7;
  fds.modPos = static_cast<uint8_t>((fds.modPos + 2) & 63);
}

// While the wave RAM is writable its read-out stops: the output holds the
// sample it had. The volume stage behind it still follows its gain and the
// master volume. (The documentation says only that the output holds; that
// the hold is of the sample alone is this model's reading of it.)
void WriteMasterVolume(FdsVoice& fds, uint8_t value) {
  const uint8_t enable = value & 0x80;
  if (enable && !fds.writeEnable) fds.heldSample = fds.wave[fds.wavePos];
  fds.writeEnable = enable;
  fds.master = value & 3;
}

}  // namespace

void FdsReset() {
  FdsVoice& fds = fdsVoice;
  // Everything but the level tables starts from zero: wave RAM, pitches,
  // counters and gains; the modulation table halted.
  std::memset(fds.wave, 0, sizeof fds.wave);
  std::memset(fds.modTable, 0, sizeof fds.modTable);
  fds.wavePitch = fds.pitch = fds.waveAcc = 0;
  fds.wavePos = fds.waveHalt = fds.envelopeHalt = 0;
  fds.modFreq = fds.modAcc = 0;
  fds.modPos = 0;
  fds.modCounter = 0;
  fds.modHalt = 0x80;
  fds.modForce = 0;
  fds.masterSpeed = kBiosMasterSpeed;
  fds.master = fds.writeEnable = fds.heldSample = fds.outVolume = 0;
  WriteEnvelope(fds.volume, kBiosVolume, fds.masterSpeed);
  WriteEnvelope(fds.sweep, 0x80, fds.masterSpeed);
  fds.sumLeft = fds.sumRight = 0;
  RetimeWave(fds);
  RetimeMod(fds);
}

WriteOwner FdsOwnerOf(uint16_t address) {
  return address >= 0x4040 && address <= 0x408A && address != 0x4081 ? WriteOwner::kFds
                                                                     : WriteOwner::kNone;
}

void FdsWrite(uint16_t address, uint8_t value) {
  FdsVoice& fds = fdsVoice;
  if (address >= 0x4040 && address <= 0x407F) {
    if (fds.writeEnable) fds.wave[address & 63] = value & 0x3F;
    return;
  }
  switch (address) {
    case 0x4080:
      WriteEnvelope(fds.volume, value, fds.masterSpeed);
      LatchVolume(fds);
      break;
    case 0x4082:
      fds.wavePitch = static_cast<uint16_t>((fds.wavePitch & 0xF00) | value);
      break;
    case 0x4083:
      WritePitchHigh(fds, value);
      break;
    case 0x4084:
      WriteEnvelope(fds.sweep, value, fds.masterSpeed);
      break;
    case 0x4085:
      // The table position stays where it is (one documentary source).
      fds.modCounter = SignExtend7(value);
      break;
    case 0x4086:
      fds.modFreq = static_cast<uint16_t>((fds.modFreq & 0xF00) | value);
      break;
    case 0x4087:
      WriteModHigh(fds, value);
      break;
    case 0x4088:
      WriteModTable(fds, value);
      break;
    case 0x4089:
      WriteMasterVolume(fds, value);
      break;
    case 0x408A:
      // Takes effect from each envelope's next period.
      fds.masterSpeed = value;
      break;
    default:
      return;
  }
  // Any of the units' rates, and whether they run, may have changed.
  fds.pitch = BentPitch(fds.wavePitch, fds.modCounter, fds.sweep.gain);
  RetimeWave(fds);
  RetimeMod(fds);
}

bool FdsRead(uint16_t address, uint8_t* value) {
  const FdsVoice& fds = fdsVoice;
  if (address >= 0x4040 && address <= 0x407F) {
    // Write-protected, the RAM answers with the sample being played.
    const uint8_t sample = fds.writeEnable ? fds.wave[address & 63] : fds.wave[fds.wavePos];
    *value = sample | kOpenBus;
    return true;
  }
  if (address == 0x4090) {
    *value = fds.volume.gain | kOpenBus;
    return true;
  }
  if (address == 0x4092) {
    *value = fds.sweep.gain | kOpenBus;
    return true;
  }
  return false;
}

void RenderFds(uint32_t cycles) {
  SumSink sink = SumsOf(fdsVoice);
  RunFds(fdsVoice, cycles, sink);
}

// The chip's output is unipolar, wave x volume x master; the table centres
// the wave on 32 so that silence is 0, as the other voices' tables do.
// Full scale is the level of sample 0 at volume 32 and master volume 1.
void BuildFdsTables(int16_t gainLeft, int16_t gainRight) {
  FdsVoice& fds = fdsVoice;
  for (int master = 0; master < kFdsMasters; ++master) {
    const int64_t numerator = kMasterNumerator[master];
    const int64_t denominator = int64_t{32 * 32} * kMasterDenominator[master];
    for (int volume = 0; volume < kFdsVolumes; ++volume) {
      for (int sample = 0; sample < kFdsWaveSteps; ++sample) {
        const int index = (master * kFdsVolumes + volume) * kFdsWaveSteps + sample;
        const int64_t units = int64_t{sample - 32} * volume * numerator;
        fds.tableLeft[index] = static_cast<int16_t>(units * gainLeft / denominator);
        fds.tableRight[index] = static_cast<int16_t>(units * gainRight / denominator);
      }
    }
  }
}

}  // namespace brimtone
