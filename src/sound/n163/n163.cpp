#include "sound/n163/n163.h"

#include <algorithm>
#include <iterator>

#include "sound/n163/n163_chip.h"
#include "sound/render/sample_divider.h"

namespace brimtone {

N163Chip n163Chip;

namespace {

constexpr int kFirstChannel = 11;  // voice k is mixing channel 11 + k
constexpr uint8_t kDataPortAddressMask = 0x7F;

// A longer span is rendered in pieces of this size, so that the float count
// of cycles left can never swallow a sample step and stop decreasing.
constexpr uint32_t kMaxFloatSpan = 1u << 16;

// Times the CPU clock: the cycles per sample step at frequency 1 with m voices
// active, as each voice is updated once every 15 * m cycles and steps when its
// phase passes 65536. Scaling with the clock keeps the pitch in seconds.
constexpr float StepConstant(int m) { return static_cast<float>(m * 983040.0 / 1789772.5); }

void AdvanceAddress(N163Chip& chip) {
  if (chip.autoIncrement != 0) chip.address = (chip.address + 1) & kDataPortAddressMask;
}

// A new frequency takes effect at the voice's next step. A frequency is
// written a byte at a time, though, and a step that falls between the bytes
// takes its period from a partial value: from a low byte alone it can last
// half a second or more. So the step under way ends no later than a whole
// step at the new frequency.
void FrequencyChanged(N163Chip& chip, int k) {
  chip.stepPeriod[k] = -1.0f;
  if (chip.frequency[k] == 0) return;
  const float period =
      chip.stepFactor[chip.voiceCountMinusOne] / static_cast<float>(chip.frequency[k]);
  chip.timer[k] = std::min(chip.timer[k], period);
}

// What a voice's registers set.
struct VoiceRegisters {
  uint32_t frequency;
  uint8_t waveLength;
  uint8_t waveStart;
  uint8_t waveStartNibble;
  uint8_t volume;
  uint8_t voiceCountMinusOne;  // set through voice 7's volume byte
  bool operator==(const VoiceRegisters&) const = default;
};

VoiceRegisters RegistersOf(const N163Chip& chip, int k) {
  return {chip.frequency[k],       chip.waveLength[k], chip.waveStart[k],
          chip.waveStartNibble[k], chip.volume[k],     chip.voiceCountMinusOne};
}

// Voice k's registers once value is written to its register byte reg (0-7).
VoiceRegisters Decoded(VoiceRegisters registers, int k, int reg, uint8_t value) {
  const auto frequencyBits = [&](uint32_t mask, uint32_t bits) {
    registers.frequency = (registers.frequency & ~mask) | bits;
  };
  switch (reg) {
    case 0:
      frequencyBits(0x000FF, value);
      break;
    case 2:
      frequencyBits(0x0FF00, uint32_t{value} << 8);
      break;
    case 4:
      registers.waveLength = static_cast<uint8_t>(32 - (value & 0x1C));
      frequencyBits(0x30000, uint32_t{value & 3u} << 16);
      break;
    case 6:
      registers.waveStart = value >> 1;
      registers.waveStartNibble = value & 1;
      break;
    case 7:
      registers.volume = value & 0x0F;
      if (k == 7) registers.voiceCountMinusOne = (value >> 4) & 7;
      break;
  }
  return registers;
}

void DecodeRegister(N163Chip& chip, uint8_t address, uint8_t value) {
  const int k = (address - 0x40) >> 3;
  const VoiceRegisters before = RegistersOf(chip, k);
  const VoiceRegisters after = Decoded(before, k, address & 7, value);
  chip.frequency[k] = after.frequency;
  chip.waveLength[k] = after.waveLength;
  chip.waveStart[k] = after.waveStart;
  chip.waveStartNibble[k] = after.waveStartNibble;
  chip.volume[k] = after.volume;
  chip.voiceCountMinusOne = after.voiceCountMinusOne;
  if (after.voiceCountMinusOne != before.voiceCountMinusOne) {
    std::fill(std::begin(chip.stepPeriod), std::end(chip.stepPeriod), -1.0f);
  }
  if (after.frequency != before.frequency) FrequencyChanged(chip, k);
}

// Whether decoding value at a register would set anything. What a register
// sets is not always what its byte in the RAM says: a reset clears the RAM
// alone.
bool DecodeChanges(const N163Chip& chip, uint8_t address, uint8_t value) {
  const int k = (address - 0x40) >> 3;
  const VoiceRegisters registers = RegistersOf(chip, k);
  return Decoded(registers, k, address & 7, value) != registers;
}

void RenderSpan(N163Chip& chip, uint32_t cycles) {
  if (cycles == 0) return;
  const float x = static_cast<float>(cycles);
  for (int k = 0; k < 8; ++k) {
    if (N163Renders(chip, k)) RenderN163Voice(chip, k, x, chip.sumLeft[k], chip.sumRight[k]);
  }
}

}  // namespace

void N163Reset() {
  N163Chip& chip = n163Chip;
  std::fill(std::begin(chip.ram), std::end(chip.ram), uint8_t{0});
  std::fill(std::begin(chip.frequency), std::end(chip.frequency), 0u);
  std::fill(std::begin(chip.stepPeriod), std::end(chip.stepPeriod), -1.0f);
  std::fill(std::begin(chip.sumLeft), std::end(chip.sumLeft), 0);
  std::fill(std::begin(chip.sumRight), std::end(chip.sumRight), 0);
}

WriteOwner N163OwnerOf(uint16_t address) {
  return address == kN163DataPort || address == kN163AddressPort ? WriteOwner::kN163
                                                                 : WriteOwner::kNone;
}

void N163Write(uint16_t address, uint8_t value) {
  N163Chip& chip = n163Chip;
  if (address == kN163AddressPort) {
    chip.autoIncrement = value & 0x80;
    chip.address = value & kDataPortAddressMask;
  } else if (address == kN163DataPort) {
    chip.ram[chip.address] = value;
    if (chip.address >= 0x40) DecodeRegister(chip, chip.address, value);
    AdvanceAddress(chip);
  }
}

bool N163DataWriteChanges(const N163Chip& chip, uint8_t value) {
  return chip.ram[chip.address] != value ||
         (chip.address >= 0x40 && DecodeChanges(chip, chip.address, value));
}

void N163Read(uint16_t address, uint8_t* value) {
  if (address != kN163DataPort || value == nullptr) return;
  *value = n163Chip.ram[n163Chip.address];
  AdvanceAddress(n163Chip);
}

void RenderN163(uint32_t cycles) {
  for (; cycles > kMaxFloatSpan; cycles -= kMaxFloatSpan) RenderSpan(n163Chip, kMaxFloatSpan);
  RenderSpan(n163Chip, cycles);
}

void StepN163Sample(N163Chip& chip, int k) {
  if (chip.stepPeriod[k] < 0.0f) {
    chip.stepPeriod[k] =
        chip.stepFactor[chip.voiceCountMinusOne] / static_cast<float>(chip.frequency[k]);
  }
  chip.timer[k] += chip.stepPeriod[k];
  if (++chip.position[k] >= chip.waveLength[k]) {
    chip.position[k] = 0;
    chip.waveByte[k] = chip.waveStart[k];
    chip.waveNibble[k] = chip.waveStartNibble[k];
  } else if (chip.waveNibble[k] != 0) {
    chip.waveNibble[k] = 0;
    chip.waveByte[k] = (chip.waveByte[k] + 1) & 0x7F;
  } else {
    chip.waveNibble[k] = 1;
  }
  const uint8_t byte = chip.ram[chip.waveByte[k]];
  chip.sample[k] = chip.waveNibble[k] != 0 ? byte >> 4 : byte & 0x0F;
}

void MixN163(int32_t cycles, const uint8_t* enable, bool stereo, int32_t& left, int32_t& right) {
  N163Chip& chip = n163Chip;
  const SampleDivider& h = DividerFor(cycles);
  for (int k = 0; k < 8; ++k) {
    if (enable[kFirstChannel + k] != 0) {
      left += h.Divide(chip.sumLeft[k]);
      if (stereo) right += h.Divide(chip.sumRight[k]);
    }
    chip.sumLeft[k] = 0;
    chip.sumRight[k] = 0;
  }
}

void BuildN163Tables(int voice, int16_t gainLeft, int16_t gainRight) {
  if (voice < 0 || voice > 7) return;
  N163Chip& chip = n163Chip;
  // The divisor is 239, not 240: at a gain of 12288 the full-volume extremes
  // are -6169 and 5398.
  for (int v = 0; v < 16; ++v) {
    for (int s = 0; s < 16; ++s) {
      chip.tableLeft[voice][v * 16 + s] = static_cast<int16_t>((s - 8) * v * gainLeft / 239);
      chip.tableRight[voice][v * 16 + s] = static_cast<int16_t>((s - 8) * v * gainRight / 239);
    }
  }
}

void SetN163Clock(float clock) {
  if (!(clock >= 1.0f)) return;  // also refuses NaN: a non-positive step would never advance
  for (int j = 0; j < 8; ++j) n163Chip.stepFactor[j] = clock * StepConstant(j + 1);
}

}  // namespace brimtone
