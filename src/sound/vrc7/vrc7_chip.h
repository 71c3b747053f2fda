#pragma once

#include <array>
#include <cstdint>

#include "sound/vrc7/vrc7_operator.h"
#include "sound/vrc7/vrc7_tables.h"

// The VRC7's FM core: six channels of two operators each, a modulator that
// phase-modulates a carrier. It runs by chip samples (Vrc7Tick), one every
// kCyclesPerTick CPU cycles; register writes only store, and take effect at
// the next chip sample.
namespace brimtone {

// The chip's clock is twice the NTSC CPU clock and takes 72 of its clocks
// per sample: 36 NTSC CPU cycles.
inline constexpr uint32_t kVrc7CyclesPerTick = 36;
inline constexpr int kVrc7Channels = 6;

enum class Vrc7EnvelopeState : uint8_t { kDamp, kAttack, kDecay, kSustain, kRelease };

struct Vrc7Operator {
  uint32_t phase;  // 19 bits: the top 10 index a 1024-step sine
  uint8_t level;   // envelope attenuation 0 (loudest) ... 127
  Vrc7EnvelopeState state;
};

// What an operator's envelope and phase take from its patch and channel,
// decoded when either changes rather than on every sample.
struct Vrc7OperatorSettings {
  uint8_t attack;  // AR, 0-15: 0 and 15 are special cases
  // Effective rates, 0-63, with the key scale added.
  uint8_t attackRate;
  uint8_t decayRate;
  uint8_t sustainRate;  // 0 for a sustained patch, which holds
  uint8_t releaseRate;
  uint8_t dampRate;
  uint8_t sustainLevel;  // SL: the decay ends at level 8 * SL
  uint8_t multiplier;
  uint8_t vibrato;
  uint8_t tremolo;
  uint8_t halfSine;
  uint16_t attenuation;  // total level or volume, with the key-scale level
  uint32_t step;         // phase step at the vibrato step below
};

struct Vrc7Channel {
  uint16_t fnum;       // 9 bits
  uint8_t block;       // octave 0-7
  uint8_t keyOn;       // $20+n bit 4
  uint8_t sustainOn;   // $20+n bit 5: a released note fades at the slow rate 5
  uint8_t instrument;  // 0 = custom
  uint8_t volume;      // attenuation in 3 dB steps
  Vrc7Operator modulator;
  Vrc7Operator carrier;
  int16_t feedback[2];  // the modulator's last two outputs, newest first
  int16_t output;       // the carrier's last output, -255 ... 255
  // Decoded from the patch and the registers above.
  uint8_t resting;        // at rest (Vrc7Resting) since the last sample or reset
  uint8_t decoded;        // 0: decode before the next sample
  uint8_t feedbackShift;  // 8 - FB, or 0 without feedback
  uint8_t vibratoStep;    // that the phase steps were worked out for
  Vrc7OperatorSettings modulatorSettings;
  Vrc7OperatorSettings carrierSettings;
};

struct Vrc7Chip {
  uint8_t address;  // register selected through $9010
  uint8_t custom[vrc7::kPatchBytes];
  uint8_t test;  // $0F, stored; its debug functions are not emulated
  Vrc7Channel channel[kVrc7Channels];
  uint32_t counter;  // samples, shared by the envelopes and the vibrato
  uint8_t tremoloPosition;
  uint8_t tremoloDepth;   // envelope units, from the position
  uint8_t silenced;       // $E000 bit 6: the chip held in reset
  uint32_t cyclesToTick;  // CPU cycles until the next chip sample
  uint32_t tickFraction;  // of a CPU cycle, in units of 2^-16, carried to the next
};

// All registers 0, every envelope at 127 (silent), phases, counter and LFOs
// at 0: the chip's power-on state is not documented, and silence is the
// safe one.
void Vrc7ClearChip(Vrc7Chip& chip);

// A byte written to the register the address port selected.
void Vrc7WriteRegister(Vrc7Chip& chip, uint8_t reg, uint8_t value);

// The cartridge's $E000 bit 6: while set, the sound is silent, its
// registers are cleared and port writes are ignored.
void Vrc7SetSilenced(Vrc7Chip& chip, bool silenced);

// One chip sample: every envelope, phase and operator moves on, and each
// channel's output is computed anew.
void Vrc7Tick(Vrc7Chip& chip);

// Instruments 1-15 as played: the ROM's, or a file's own set in its place.
using Vrc7InstrumentSet = std::array<std::array<uint8_t, vrc7::kPatchBytes>, 16>;
extern Vrc7InstrumentSet vrc7Instruments;

// The part of a chip sample that moves whether anything sounds: the sample
// counter and the tremolo's position.
inline void Vrc7CountSample(Vrc7Chip& chip) {
  ++chip.counter;
  if ((chip.counter & (vrc7::kTremoloSamplesPerPosition - 1)) == 0) {
    chip.tremoloPosition =
        static_cast<uint8_t>((chip.tremoloPosition + 1) % vrc7::kTremoloPositions);
    chip.tremoloDepth = vrc7::TremoloRaw(chip.tremoloPosition) >> 1;
  }
}

// A silent operator that stays so until a key-on: at level 127 and falling
// or holding there. The key-on's damp ends at once from 127 and resets the
// phase before anything reads it.
inline bool Vrc7Dormant(const Vrc7Operator& op) {
  return op.level == vrc7::kMaxLevel && op.state != Vrc7EnvelopeState::kDamp &&
         op.state != Vrc7EnvelopeState::kAttack;
}

// A channel at rest: both operators dormant, its output and feedback 0. Until
// a write keys it on it stays silent, and a chip sample would move nothing
// of it that is heard: only its phases and at most a dormant operator's
// state, which the key-on sets. So nothing of it moves. A chip sample notes
// it in the channel's resting flag, which a key-on clears.
inline bool Vrc7Resting(const Vrc7Channel& channel) {
  return Vrc7Dormant(channel.modulator) && Vrc7Dormant(channel.carrier) && channel.output == 0 &&
         channel.feedback[0] == 0 && channel.feedback[1] == 0;
}

// Every channel at rest: a chip sample only counts (Vrc7CountSample), until
// a write keys a channel.
inline bool Vrc7AtRest(const Vrc7Chip& chip) {
  uint8_t resting = 1;
  for (const Vrc7Channel& channel : chip.channel) resting &= channel.resting;
  return resting != 0;
}

// The patch a channel plays: the instrument's row or the custom registers.
// The chip reads it on every sample, so a change acts on a sounding note.
inline const uint8_t* Vrc7Patch(const Vrc7Chip& chip, const Vrc7Channel& channel) {
  return channel.instrument == 0 ? chip.custom : vrc7Instruments[channel.instrument].data();
}

}  // namespace brimtone
