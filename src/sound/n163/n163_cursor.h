#pragma once

#include <cstdint>
#include <cstring>

#include "sound/n163/n163_chip.h"

namespace brimtone {

// One voice's state as a walk carries it. Without kRight the right sums
// are left alone: in mono both sides' tables agree, so they would only
// repeat the left ones.
template <bool kRight>
struct N163Cursor {
  float timer;
  float period;
  float stepPeriod;  // the period the next step sets
  uint8_t position;
  uint8_t length;
  // Samples are counted in nibbles of the RAM, the low one of a byte first.
  unsigned nibble;
  unsigned firstNibble;
  uint8_t sample;
  uint8_t slot;  // voice * 16 + volume
  const uint8_t* ram;
  const int16_t* levelsLeft;  // by sample, at the voice's volume
  const int16_t* levelsRight;
  int32_t left;
  int32_t right;
  int32_t sumLeft;
  int32_t sumRight;

  static uint8_t NibbleAt(const uint8_t* ram, unsigned nibble) {
    return (ram[nibble >> 1] >> ((nibble & 1) * 4)) & 0x0F;
  }

  [[gnu::always_inline]] void Load(const N163Chip& chip, int v) {
    timer = chip.timer[v];
    period = chip.stepPeriod[v];
    stepPeriod = period < 0.0f ? chip.stepFactor[chip.voiceCountMinusOne] /
                                     static_cast<float>(chip.frequency[v])
                               : period;
    position = chip.position[v];
    length = chip.waveLength[v];
    nibble = chip.waveByte[v] * 2u + chip.waveNibble[v];
    firstNibble = chip.waveStart[v] * 2u + chip.waveStartNibble[v];
    sample = chip.sample[v];
    slot = static_cast<uint8_t>(v * 16 + chip.volume[v]);
    ram = chip.ram;
    levelsLeft = &chip.tableLeft[v][chip.volume[v] * 16];
    levelsRight = &chip.tableRight[v][chip.volume[v] * 16];
    left = levelsLeft[sample];
    right = kRight ? levelsRight[sample] : 0;
  }

  [[gnu::always_inline]] void Store(N163Chip& chip, int v) const {
    chip.timer[v] = timer;
    chip.stepPeriod[v] = period;
    chip.position[v] = position;
    chip.waveByte[v] = static_cast<uint8_t>(nibble >> 1);
    chip.waveNibble[v] = static_cast<uint8_t>(nibble & 1);
    chip.sample[v] = sample;
  }

  [[gnu::always_inline]] void Add(int32_t level, int32_t levelRight, float cycles) {
    AddN163Level(sumLeft, static_cast<int16_t>(level), cycles);
    if (kRight) AddN163Level(sumRight, static_cast<int16_t>(levelRight), cycles);
  }

  // A step on to the next sample: back to the first when the wave has
  // been played through.
  [[gnu::always_inline]] void Step() {
    period = stepPeriod;
    timer += period;
    if (++position >= length) {
      position = 0;
      nibble = firstNibble;
    } else {
      nibble = (nibble + 1) & 0xFF;
    }
    sample = NibbleAt(ram, nibble);
    left = levelsLeft[sample];
    if (kRight) right = levelsRight[sample];
  }

  // A span of x cycles in which the timer runs out, as the plain loop
  // renders it: the first piece takes the whole timer.
  [[gnu::always_inline]] void RenderStep(float x) {
    Add(left, right, timer);
    const float r = x - timer;
    timer = 0.0f;
    Step();
    if (r > 0.0f) Render(r);
  }

  // A span in floats, as the plain loop renders it.
  [[gnu::always_inline]] void Render(float r) {
    do {
      const float m = timer < r ? timer : r;
      Add(left, right, m);
      r -= m;
      timer -= m;
      if (timer <= 0.0f) Step();
    } while (r > 0.0f);
  }
};

// A voice's wave by position, as levels and as levels per unit, for a walk
// that steps it many times: built once, from the wave's start. Index i <
// length is position i of the voice's current turn. The positions still
// ahead of a voice in its current turn play on from where it stands, which
// differs from the start if that moved during the turn; then a second turn
// follows, which every later one repeats.
struct N163WaveLevels {
  // A unit is 2^-kUnitShift cycles, the short path's count of time.
  static constexpr int kUnitShift = 32;
  static constexpr float kUnit = 1.0f / static_cast<float>(int64_t{1} << kUnitShift);

  int32_t levels[64];
  float units[64];
  uint8_t next[64];  // the index after each: the turns wrap
  unsigned length = 0;

  void Build(const N163Cursor<false>& voice) {
    length = voice.length;
    ram_ = voice.ram;
    table_ = voice.levelsLeft;
    turn_ = voice.firstNibble;
    start_ = voice.firstNibble;
    Fill(0, Count());
    Link(0, Count());
  }

  // Whether a voice at this position and nibble plays its current turn as
  // built.
  bool PlaysTurn(unsigned position, unsigned nibble) const {
    return TurnOf(position, nibble) == turn_;
  }

  // Plays the rest of the current turn from where such a voice stands, and
  // the wave from its start after.
  void PlayTurn(unsigned position, unsigned nibble) {
    for (unsigned p = 0; p < Count(); ++p) {
      levels[Count() + p] = levels[p];
      units[Count() + p] = units[p];
    }
    Link(Count(), 2 * Count());
    next[Count() - 1] = static_cast<uint8_t>(Count());
    turn_ = TurnOf(position, nibble);
    Fill(position + 1, Count());
  }

  // The positions a turn has (one for a wave that has none).
  unsigned Count() const { return length < 1 ? 1 : length; }

  // Position and nibble at index i.
  unsigned PositionAt(unsigned i) const { return i < Count() ? i : i - Count(); }
  unsigned NibbleAt(unsigned i) const {
    return ((i < Count() ? turn_ : start_) + PositionAt(i)) & 0xFF;
  }

 private:
  // The nibble that position 0 of the voice's turn played.
  static unsigned TurnOf(unsigned position, unsigned nibble) { return (nibble - position) & 0xFF; }

  // Indexes from ... to - 1 make a turn that repeats.
  void Link(unsigned from, unsigned to) {
    for (unsigned i = from; i < to; ++i) next[i] = static_cast<uint8_t>(i + 1);
    next[to - 1] = static_cast<uint8_t>(from);
  }

  // The current turn's positions from on, below to.
  void Fill(unsigned from, unsigned to) {
    const auto levelAt = [&](unsigned p) {
      return table_[N163Cursor<false>::NibbleAt(ram_, (turn_ + p) & 0xFF)];
    };
    unsigned p = from;
    if (p < to && ((turn_ + p) & 1) != 0) {
      levels[p] = levelAt(p);
      ++p;
    }
    // Then both samples of each byte, the low nibble first.
    for (; p + 1 < to; p += 2) {
      const uint8_t byte = ram_[((turn_ + p) & 0xFF) >> 1];
      levels[p] = table_[byte & 0x0F];
      levels[p + 1] = table_[byte >> 4];
    }
    if (p < to) levels[p] = levelAt(p);
    // Apart, so that the conversions go four at a time.
    for (unsigned i = from; i < to; ++i) units[i] = static_cast<float>(levels[i]) * kUnit;
  }

  const uint8_t* ram_ = nullptr;
  const int16_t* table_ = nullptr;
  unsigned turn_ = 0;   // the nibble of the current turn's position 0
  unsigned start_ = 0;  // the same of every later turn
};

// The waves of recent walks, one for each voice at each volume, with what
// each was built from: a voice whose volume changes every frame starts a
// walk every frame, and its wave's samples stay the same.
class N163WaveCache {
 public:
  const N163WaveLevels& For(const N163Cursor<false>& voice) {
    Entry& entry = entries_[voice.slot];
    if (!entry.built || !Holds(entry.key, voice)) {
      entry.key = KeyOf(voice);
      entry.wave.Build(voice);
      entry.built = true;
    }
    return entry.wave;
  }

 private:
  // The wave's length and first sample, the bytes of the RAM it reads and
  // the levels of its samples at the voice's volume.
  struct Key {
    uint8_t length;
    uint8_t firstNibble;
    uint8_t bytes[17];
    int16_t levels[16];
  };

  static constexpr unsigned kBytes = sizeof(Key::bytes);

  static unsigned FirstByte(const N163Cursor<false>& voice) { return voice.firstNibble >> 1; }

  // The bytes the wave reads, from its first on round the RAM.
  static void CopyBytes(const N163Cursor<false>& voice, uint8_t* bytes) {
    for (unsigned b = 0; b < kBytes; ++b) bytes[b] = voice.ram[(FirstByte(voice) + b) & 0x7F];
  }

  static Key KeyOf(const N163Cursor<false>& voice) {
    Key key{};
    key.length = voice.length;
    key.firstNibble = static_cast<uint8_t>(voice.firstNibble);
    CopyBytes(voice, key.bytes);
    std::memcpy(key.levels, voice.levelsLeft, sizeof key.levels);
    return key;
  }

  // Whether the voice's wave is still the one key was taken from. The
  // bytes are compared where they stand unless they run round the RAM.
  static bool Holds(const Key& key, const N163Cursor<false>& voice) {
    if (key.length != voice.length || key.firstNibble != voice.firstNibble) return false;
    const uint8_t* bytes = voice.ram + FirstByte(voice);
    uint8_t roundTheEnd[kBytes];
    if (FirstByte(voice) + kBytes > 128) {
      CopyBytes(voice, roundTheEnd);
      bytes = roundTheEnd;
    }
    return std::memcmp(key.bytes, bytes, kBytes) == 0 &&
           std::memcmp(key.levels, voice.levelsLeft, sizeof key.levels) == 0;
  }

  struct Entry {
    Key key;
    N163WaveLevels wave;
    bool built = false;
  };
  Entry entries_[8 * 16];
};

}  // namespace brimtone
