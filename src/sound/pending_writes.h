#pragma once

#include <cstdint>

// Rendering up to a register write takes from the CPU only the cycles of
// the DMC's fetches, which are known ahead while its registers are not
// written, so the write need not be rendered up to at once: it is held back
// with its cycle (after those fetches), and a later render applies it
// there. The segment renderer then stops each voice only at the writes that
// change it, instead of stopping every voice at every write. Writes that
// change more than one voice, or can start the DMC, are never held back;
// nor is anything else read or changed in the engine before the held-back
// writes are applied. The caller's buffer must therefore stay valid until the engine's
// next call other than a write, as that call may render into it.
namespace brimtone {

// Which voice a write changes. The Namco 163's voices share one RAM, so its
// writes belong to the whole chip.
enum class WriteOwner : uint8_t {
  kNone,  // changes nothing that sounds
  kSquare1,
  kSquare2,
  kTriangle,
  kNoise,
  kDmc,
  kVrc6Pulse1,
  kVrc6Pulse2,
  kVrc6Saw,
  kMmc5Square1,
  kMmc5Square2,
  kMmc5Pcm,
  kN163,
  kVrc7,  // the two ports: a register select and the data it takes
  kFds,
  kS5b,      // the two ports: a register select and the data it takes
  kSeveral,  // $4015, $4017, $5015: never held back
  // Not a write: a frame-sequencer step inside a segment, whose value holds
  // what it clocks. A voice whose sound the step may change stops there.
  kFrameStep,
};

WriteOwner OwnerOf(uint16_t address);

// A write held back until the render reaches it.
struct PendingWrite {
  uint32_t cycle;
  uint16_t address;
  uint8_t value;
  WriteOwner owner;
};
inline constexpr int kPendingWrites = 256;

// The write itself, with no rendering.
void ApplyWrite(uint16_t address, uint8_t value);

// Renders through the last held-back write, applying each at its cycle.
// Every engine call but a write does this first.
void FlushPendingWrites();

}  // namespace brimtone
