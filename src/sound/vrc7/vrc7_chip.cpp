#include "sound/vrc7/vrc7_chip.h"

#include <algorithm>

#include "sound/vrc7/vrc7_envelope.h"
#include "sound/vrc7/vrc7_operator.h"
#include "sound/vrc7/vrc7_tables.h"

namespace brimtone {

using namespace vrc7;

namespace {

// The operator flag bytes, $00 and $01.
constexpr uint8_t kTremolo = 0x80;
constexpr uint8_t kVibrato = 0x40;
constexpr uint8_t kHold = 0x20;
constexpr uint8_t kKeyScaleRate = 0x10;

// Envelope settings of one operator: flags from $00/$01, rates from
// $04/$05 and $06/$07. Only the carrier hears key-off, and so only it has
// a release rate of its own.
EnvelopeSettings Settings(const Vrc7Channel& channel, uint8_t flags, uint8_t rates, uint8_t levels,
                          bool carrier) {
  EnvelopeSettings s;
  s.attack = rates >> 4;
  s.decay = rates & 15;
  s.sustain = levels >> 4;
  s.rr = levels & 15;
  s.hold = (flags & kHold) != 0 ? 1 : 0;
  s.release = s.rr;
  if (carrier) {
    if (channel.sustainOn != 0) {
      s.release = 5;
    } else if (s.hold == 0) {
      s.release = 7;
    }
  }
  s.scale = (flags & kKeyScaleRate) != 0
                ? static_cast<uint8_t>(channel.block * 2 + (channel.fnum >> 8))
                : static_cast<uint8_t>(channel.block >> 1);
  return s;
}

void KeyOn(Vrc7Channel& channel) {
  channel.modulator.state = Vrc7EnvelopeState::kDamp;
  channel.carrier.state = Vrc7EnvelopeState::kDamp;
}

// The modulator ignores key-off: it keeps its state.
void KeyOff(Vrc7Channel& channel) { channel.carrier.state = Vrc7EnvelopeState::kRelease; }

bool Resting(const Vrc7Operator& op) {
  return op.level == kMaxLevel && op.state == Vrc7EnvelopeState::kRelease;
}

void TickChannel(Vrc7Channel& channel, const uint8_t* patch, uint32_t counter, uint32_t am) {
  const uint8_t modFlags = patch[0];
  const uint8_t carFlags = patch[1];
  const int pm = VibratoOffset(channel.fnum, counter);
  Vrc7Operator& mod = channel.modulator;
  Vrc7Operator& car = channel.carrier;
  const uint32_t modStep =
      PhaseStep(channel.fnum, channel.block, modFlags & 15, (modFlags & kVibrato) != 0 ? pm : 0);
  const uint32_t carStep =
      PhaseStep(channel.fnum, channel.block, carFlags & 15, (carFlags & kVibrato) != 0 ? pm : 0);
  // A channel long released, with its modulator silent too, stays silent
  // however its settings change: only the phases move.
  if (Resting(mod) && Resting(car)) {
    channel.feedback[1] = channel.feedback[0];
    channel.feedback[0] = 0;
    channel.output = 0;
    mod.phase = (mod.phase + modStep) & kPhaseMask;
    car.phase = (car.phase + carStep) & kPhaseMask;
    return;
  }
  StepEnvelope(mod, Settings(channel, modFlags, patch[4], patch[6], false), counter);
  StepEnvelope(car, Settings(channel, carFlags, patch[5], patch[7], true), counter);

  int32_t modOut = 0;
  if (mod.level < kSilentLevel) {
    const uint8_t feedback = patch[3] & 7;
    const int32_t fb =
        feedback != 0 ? (channel.feedback[0] + channel.feedback[1]) >> (8 - feedback) : 0;
    const uint32_t x = ((mod.phase >> 9) + static_cast<uint32_t>(fb)) & 1023;
    const uint32_t att = std::min<uint32_t>(
        kMaxLevel, 2 * (patch[2] & 63) + KeyScaleLevel(channel.fnum, channel.block, patch[2] >> 6) +
                       mod.level + ((modFlags & kTremolo) != 0 ? am : 0));
    modOut = SignedValue(SineLookup(x, (patch[3] & 0x08) != 0, att)) >> 1;
  }
  channel.feedback[1] = channel.feedback[0];
  channel.feedback[0] = static_cast<int16_t>(modOut);

  int32_t out = 0;
  if (car.level < kSilentLevel) {
    const uint32_t x = ((car.phase >> 9) + static_cast<uint32_t>(2 * modOut)) & 1023;
    const uint32_t att = std::min<uint32_t>(
        kMaxLevel, 8u * channel.volume + KeyScaleLevel(channel.fnum, channel.block, patch[3] >> 6) +
                       car.level + ((carFlags & kTremolo) != 0 ? am : 0));
    // At the DAC minus zero and plus zero are one level, so a negative
    // value is the magnitude negated.
    const Wave wave = SineLookup(x, (patch[3] & 0x10) != 0, att);
    out = wave.negative ? -(wave.magnitude >> 4) : wave.magnitude >> 4;
  }
  channel.output = static_cast<int16_t>(out);
  mod.phase = (mod.phase + modStep) & kPhaseMask;
  car.phase = (car.phase + carStep) & kPhaseMask;
}

}  // namespace

void Vrc7ClearChip(Vrc7Chip& chip) {
  chip = Vrc7Chip{};
  for (Vrc7Channel& channel : chip.channel) {
    for (Vrc7Operator* op : {&channel.modulator, &channel.carrier}) {
      op->level = kMaxLevel;
      op->state = Vrc7EnvelopeState::kRelease;
    }
  }
  chip.cyclesToTick = kVrc7CyclesPerTick;
}

void Vrc7WriteRegister(Vrc7Chip& chip, uint8_t reg, uint8_t value) {
  if (reg < kPatchBytes) {
    chip.custom[reg] = value;
    return;
  }
  if (reg == 0x0F) {
    chip.test = value;
    return;
  }
  const int group = reg >> 4;
  if (group < 1 || group > 3) return;
  // As on the chip's model, $x9-$xF repeat $x0-$x6; channels 6-8 are not
  // wired out.
  int index = reg & 15;
  if (index >= 9) index -= 9;
  if (index >= kVrc7Channels) return;
  Vrc7Channel& channel = chip.channel[index];
  switch (group) {
    case 1:
      channel.fnum = static_cast<uint16_t>((channel.fnum & 0x100) | value);
      break;
    case 2: {
      channel.fnum = static_cast<uint16_t>((channel.fnum & 0xFF) | ((value & 1) << 8));
      channel.block = (value >> 1) & 7;
      channel.sustainOn = (value >> 5) & 1;
      const uint8_t key = (value >> 4) & 1;
      if (key != 0 && channel.keyOn == 0) KeyOn(channel);
      if (key == 0 && channel.keyOn != 0) KeyOff(channel);
      channel.keyOn = key;
      break;
    }
    default:
      channel.instrument = value >> 4;
      channel.volume = value & 15;
      break;
  }
}

void Vrc7Tick(Vrc7Chip& chip) {
  ++chip.counter;
  if ((chip.counter & (kTremoloSamplesPerPosition - 1)) == 0) {
    chip.tremoloPosition = static_cast<uint8_t>((chip.tremoloPosition + 1) % kTremoloPositions);
  }
  const uint32_t am = TremoloRaw(chip.tremoloPosition) >> 1;
  for (Vrc7Channel& channel : chip.channel) {
    TickChannel(channel, Vrc7Patch(chip, channel), chip.counter, am);
  }
}

}  // namespace brimtone
