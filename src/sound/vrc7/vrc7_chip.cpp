#include "sound/vrc7/vrc7_chip.h"

#include <algorithm>

#include "sound/vrc7/vrc7.h"
#include "sound/vrc7/vrc7_envelope.h"
#include "sound/vrc7/vrc7_operator.h"
#include "sound/vrc7/vrc7_tables.h"

namespace brimtone {

using namespace vrc7;

namespace {

constexpr Vrc7InstrumentSet RomInstruments() {
  Vrc7InstrumentSet set{};
  for (int i = 0; i < 16; ++i) {
    for (int b = 0; b < kPatchBytes; ++b) set[i][b] = kInstrumentRom[i][b];
  }
  return set;
}

}  // namespace

constinit Vrc7InstrumentSet vrc7Instruments = RomInstruments();

void SetVrc7Instruments(const uint8_t* patches) {
  vrc7Instruments = RomInstruments();
  if (!patches) return;
  for (int i = 1; i < 16; ++i) {
    for (int b = 0; b < kPatchBytes; ++b) vrc7Instruments[i][b] = patches[i * kPatchBytes + b];
  }
}

namespace {

// The operator flag bytes, $00 and $01.
constexpr uint8_t kTremolo = 0x80;
constexpr uint8_t kVibrato = 0x40;
constexpr uint8_t kHold = 0x20;
constexpr uint8_t kKeyScaleRate = 0x10;

// One operator's settings from its flag byte ($00/$01), rates ($04/$05),
// levels ($06/$07) and attenuation. Only the carrier hears key-off, and so
// only it has a release rate other than its RR.
Vrc7OperatorSettings Decode(const Vrc7Channel& channel, uint8_t flags, uint8_t rates,
                            uint8_t levels, uint16_t attenuation, bool halfSine, bool carrier) {
  const uint8_t scale = (flags & kKeyScaleRate) != 0
                            ? static_cast<uint8_t>(channel.block * 2 + (channel.fnum >> 8))
                            : static_cast<uint8_t>(channel.block >> 1);
  const uint8_t rr = levels & 15;
  const bool hold = (flags & kHold) != 0;
  uint8_t release = rr;
  if (carrier) {
    if (channel.sustainOn != 0) {
      release = 5;
    } else if (!hold) {
      release = 7;
    }
  }
  Vrc7OperatorSettings s{};
  s.attack = rates >> 4;
  s.attackRate = EffectiveRate(s.attack, scale);
  s.decayRate = EffectiveRate(rates & 15, scale);
  s.sustainRate = hold ? 0 : EffectiveRate(rr, scale);
  s.releaseRate = EffectiveRate(release, scale);
  s.dampRate = EffectiveRate(12, scale);
  s.sustainLevel = levels >> 4;
  s.multiplier = flags & 15;
  s.vibrato = (flags & kVibrato) != 0 ? 1 : 0;
  s.tremolo = (flags & kTremolo) != 0 ? 1 : 0;
  s.halfSine = halfSine ? 1 : 0;
  s.attenuation = attenuation;
  return s;
}

void DecodeChannel(Vrc7Channel& channel, const uint8_t* patch) {
  const auto modAttenuation = static_cast<uint16_t>(
      2 * (patch[2] & 63) + KeyScaleLevel(channel.fnum, channel.block, patch[2] >> 6));
  const auto carAttenuation = static_cast<uint16_t>(
      8 * channel.volume + KeyScaleLevel(channel.fnum, channel.block, patch[3] >> 6));
  channel.modulatorSettings =
      Decode(channel, patch[0], patch[4], patch[6], modAttenuation, (patch[3] & 0x08) != 0, false);
  channel.carrierSettings =
      Decode(channel, patch[1], patch[5], patch[7], carAttenuation, (patch[3] & 0x10) != 0, true);
  const uint8_t feedback = patch[3] & 7;
  channel.feedbackShift = feedback != 0 ? static_cast<uint8_t>(8 - feedback) : 0;
  channel.vibratoStep = 0xFF;  // the steps too
  channel.decoded = 1;
}

void UpdateSteps(Vrc7Channel& channel, uint32_t counter) {
  const int pm = VibratoOffset(channel.fnum, counter);
  for (Vrc7OperatorSettings* s : {&channel.modulatorSettings, &channel.carrierSettings}) {
    s->step = PhaseStep(channel.fnum, channel.block, s->multiplier, s->vibrato != 0 ? pm : 0);
  }
  channel.vibratoStep = static_cast<uint8_t>((counter >> 10) & 7);
}

void KeyOn(Vrc7Channel& channel) {
  channel.resting = 0;
  channel.modulator.state = Vrc7EnvelopeState::kDamp;
  channel.carrier.state = Vrc7EnvelopeState::kDamp;
}

// The modulator ignores key-off: it keeps its state.
void KeyOff(Vrc7Channel& channel) { channel.carrier.state = Vrc7EnvelopeState::kRelease; }

uint32_t Attenuation(const Vrc7OperatorSettings& s, const Vrc7Operator& op, uint32_t am) {
  return std::min<uint32_t>(kMaxLevel, s.attenuation + op.level + (s.tremolo != 0 ? am : 0));
}

void TickChannel(const Vrc7Chip& chip, Vrc7Channel& channel, uint32_t counter, uint32_t am) {
  Vrc7Operator& mod = channel.modulator;
  Vrc7Operator& car = channel.carrier;
  if (channel.resting != 0) return;
  if (channel.decoded == 0) DecodeChannel(channel, Vrc7Patch(chip, channel));
  if (channel.vibratoStep != ((counter >> 10) & 7)) UpdateSteps(channel, counter);
  const Vrc7OperatorSettings& ms = channel.modulatorSettings;
  const Vrc7OperatorSettings& cs = channel.carrierSettings;
  StepEnvelope(mod, ms, counter);
  StepEnvelope(car, cs, counter);

  // The feedback is the mean of the modulator's last two outputs, scaled,
  // and an operator at level 124 or more gives exactly zero: both as
  // measured on the chip's model. The chip takes the modulator's value one
  // sample earlier in its cycle than the carrier's; that lag is not kept.
  int32_t modOut = 0;
  if (mod.level < kSilentLevel) {
    const int32_t fb = channel.feedbackShift != 0
                           ? (channel.feedback[0] + channel.feedback[1]) >> channel.feedbackShift
                           : 0;
    const uint32_t x = ((mod.phase >> 9) + static_cast<uint32_t>(fb)) & 1023;
    modOut = SignedValue(SineLookup(x, ms.halfSine != 0, Attenuation(ms, mod, am))) >> 1;
  }
  channel.feedback[1] = channel.feedback[0];
  channel.feedback[0] = static_cast<int16_t>(modOut);

  int32_t out = 0;
  if (car.level < kSilentLevel) {
    const uint32_t x = ((car.phase >> 9) + static_cast<uint32_t>(2 * modOut)) & 1023;
    // At the DAC minus zero and plus zero are one level, so a negative
    // value is the magnitude negated.
    const Wave wave = SineLookup(x, cs.halfSine != 0, Attenuation(cs, car, am));
    out = wave.negative ? -(wave.magnitude >> 4) : wave.magnitude >> 4;
  }
  channel.output = static_cast<int16_t>(out);
  mod.phase = (mod.phase + ms.step) & kPhaseMask;
  car.phase = (car.phase + cs.step) & kPhaseMask;
  channel.resting = Vrc7Resting(channel) ? 1 : 0;
}

}  // namespace

void Vrc7ClearChip(Vrc7Chip& chip) {
  chip = Vrc7Chip{};
  for (Vrc7Channel& channel : chip.channel) {
    for (Vrc7Operator* op : {&channel.modulator, &channel.carrier}) {
      op->level = kMaxLevel;
      op->state = Vrc7EnvelopeState::kRelease;
    }
    channel.resting = 1;
  }
  chip.cyclesToTick = kVrc7CyclesPerTick;
}

// The reset keeps the sample counter, whose top bits are the vibrato's
// position: the reset clears the tremolo's state but not the vibrato's.
// What else of the operators' state it keeps is not documented; it is
// all cleared, as at power-on. Like any write it is heard from the next
// chip sample on: the channels' outputs hold until then.
void Vrc7SetSilenced(Vrc7Chip& chip, bool silenced) {
  if (silenced) {
    const Vrc7Chip before = chip;
    Vrc7ClearChip(chip);
    chip.counter = before.counter;
    chip.cyclesToTick = before.cyclesToTick;
    chip.tickFraction = before.tickFraction;
    for (int k = 0; k < kVrc7Channels; ++k) {
      Vrc7Channel& channel = chip.channel[k];
      channel.output = before.channel[k].output;
      channel.resting = channel.output == 0 ? 1 : 0;
    }
  }
  chip.silenced = silenced ? 1 : 0;
}

void Vrc7WriteRegister(Vrc7Chip& chip, uint8_t reg, uint8_t value) {
  if (chip.silenced != 0) return;
  if (reg < kPatchBytes) {
    chip.custom[reg] = value;
    for (Vrc7Channel& channel : chip.channel) {
      if (channel.instrument == 0) channel.decoded = 0;
    }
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
  channel.decoded = 0;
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
  Vrc7CountSample(chip);
  for (Vrc7Channel& channel : chip.channel) {
    TickChannel(chip, channel, chip.counter, chip.tremoloDepth);
  }
}

}  // namespace brimtone
