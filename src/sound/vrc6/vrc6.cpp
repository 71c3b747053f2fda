/*
 * Plays the two pulses and the sawtooth of the VRC6. Vrc6Write changes a voice's settings at once,
 * RenderVrc6 adds level times cycles into each voice's sums, and MixVrc6 turns the sums into
 * sample levels and clears them for the next sample. The voices live in vrc6Voices, outside the
 * engine's own state, so they have their own reset and their own table building, and
 * BuildVrc6Tables has to fill the tables before anything is heard.
 */
#include "sound/vrc6/vrc6.h"

#include "sound/level_tables.h"
#include "sound/render/sample_divider.h"
#include "sound/vrc6/vrc6_voices.h"

namespace brimtone {

Vrc6Voices vrc6Voices;

namespace {

constexpr int kFirstChannel = 5;  // pulse 1, pulse 2, sawtooth on 5, 6, 7

void WritePulse(Vrc6Pulse& pulse, int reg, uint8_t value) {
  switch (reg) {
    case 0:
      // One byte carries three settings: 0xB7 gives digitized on, duty 3 and volume 7.
      pulse.digitized = value & 0x80;
      pulse.duty = (value >> 4) & 7;
      pulse.volume = value & 0x0F;
      break;
    case 1:
      // The 12-bit period arrives in two writes, each keeping the other's bits: 0x34 here and then
      // 0x81 to register 2 give period 0x134 with the voice enabled.
      pulse.period = static_cast<uint16_t>((pulse.period & 0xF00) | value);
      break;
    case 2:
      pulse.enabled = value & 0x80;
      pulse.period = static_cast<uint16_t>((pulse.period & 0x0FF) | ((value & 0x0F) << 8));
      break;
  }
}

void WriteSaw(Vrc6Saw& saw, int reg, uint8_t value) {
  switch (reg) {
    case 0:
      saw.rate = value & 0x3F;
      break;
    case 1:
      saw.period = static_cast<uint16_t>((saw.period & 0xF00) | value);
      break;
    case 2:
      saw.enabled = value & 0x80;
      saw.period = static_cast<uint16_t>((saw.period & 0x0FF) | ((value & 0x0F) << 8));
      break;
  }
}

template <typename Voice>
void MixVoice(Voice& voice, const SampleDivider& h, bool take, bool stereo, int32_t& left,
              int32_t& right) {
  if (take) {
    // A level of 300 held for 40 cycles sums to 12000, and dividing by 40 gives 300 back.
    left += h.Divide(voice.sumLeft);
    if (stereo) right += h.Divide(voice.sumRight);
  }
  // Cleared even for a channel left out of the mix or an unused right side; otherwise the sums
  // would go on growing and burst out once the channel is taken again.
  voice.sumLeft = 0;
  voice.sumRight = 0;
}

}  // namespace

void RenderVrc6Pulse(Vrc6Pulse& pulse, uint32_t cycles) {
  // A silent pulse returns before its timer or sums are touched, so it resumes from the same
  // point.
  if (Vrc6PulseSilent(pulse)) return;
  SumSink sink = SumsOf(pulse);
  if (pulse.digitized != 0) {
    // In this mode the level does not depend on the duty step, so the whole span is a single
    // stretch and the timer is not run.
    sink.Hold(DigitizedLevel(pulse.tableLeft, pulse.volume),
              DigitizedLevel(pulse.tableRight, pulse.volume), cycles);
    return;
  }
  RunVrc6Pulse(pulse, cycles, sink);
}

void RenderVrc6Saw(Vrc6Saw& saw, uint32_t cycles) {
  if (saw.period == 0 || saw.enabled == 0) return;
  SumSink sink = SumsOf(saw);
  RunVrc6Saw(saw, cycles, sink);
}

void Vrc6Reset() {
  for (Vrc6Pulse& pulse : vrc6Voices.pulse) {
    pulse.enabled = 0;
    pulse.sumLeft = pulse.sumRight = 0;
  }
  Vrc6Saw& saw = vrc6Voices.saw;
  saw.enabled = 0;
  // The ramp restarts from the bottom; the rate and period stay until they are written.
  saw.accumulator = 0;
  saw.clockCount = 0;
  saw.sumLeft = saw.sumRight = 0;
}

// Has to accept the same addresses as Vrc6Write: 0xA001 belongs to pulse 2, while 0x9003 belongs
// to no voice.
WriteOwner Vrc6OwnerOf(uint16_t address) {
  if ((address & 0x0FFF) > 2) return WriteOwner::kNone;
  switch (address >> 12) {
    case 0x9:
      return WriteOwner::kVrc6Pulse1;
    case 0xA:
      return WriteOwner::kVrc6Pulse2;
    case 0xB:
      return WriteOwner::kVrc6Saw;
    default:
      return WriteOwner::kNone;
  }
}

void Vrc6Write(uint16_t address, uint8_t value) {
  const int reg = address & 0x0FFF;
  if (reg > 2) return;  // only $x000-$x002 of each page are registers
  switch (address >> 12) {
    case 0x9:
      WritePulse(vrc6Voices.pulse[0], reg, value);
      break;
    case 0xA:
      WritePulse(vrc6Voices.pulse[1], reg, value);
      break;
    case 0xB:
      WriteSaw(vrc6Voices.saw, reg, value);
      break;
  }
}

void RenderVrc6(uint32_t cycles) {
  RenderVrc6Pulse(vrc6Voices.pulse[0], cycles);
  RenderVrc6Pulse(vrc6Voices.pulse[1], cycles);
  RenderVrc6Saw(vrc6Voices.saw, cycles);
}

// The cycles must be the number the sums cover, or the levels come out scaled. The results are
// added to left and right, so what other voices put there is kept.
void MixVrc6(int32_t cycles, const uint8_t* enable, bool stereo, int32_t& left, int32_t& right) {
  const SampleDivider& h = DividerFor(cycles);
  MixVoice(vrc6Voices.pulse[0], h, enable[kFirstChannel] != 0, stereo, left, right);
  MixVoice(vrc6Voices.pulse[1], h, enable[kFirstChannel + 1] != 0, stereo, left, right);
  MixVoice(vrc6Voices.saw, h, enable[kFirstChannel + 2] != 0, stereo, left, right);
}

void BuildVrc6Tables(int channel, int16_t gainLeft, int16_t gainRight) {
  // Channels outside 5 to 7 match no case and change nothing.
  switch (channel - kFirstChannel) {
    case 0:
    case 1: {
      Vrc6Pulse& pulse = vrc6Voices.pulse[channel - kFirstChannel];
      // 16 entries, one for each value of the 4-bit volume.
      BuildLinearTables(pulse.tableLeft, pulse.tableRight, 16, gainLeft, gainRight);
      break;
    }
    case 2:
      BuildLinearTables(vrc6Voices.saw.tableLeft, vrc6Voices.saw.tableRight, 32, gainLeft,
                        gainRight);
      break;
  }
}

}  // namespace brimtone
