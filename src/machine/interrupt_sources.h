#pragma once

#include <cstdint>

namespace brimtone {

// The NSF2 feature flags, byte $7C.
inline constexpr uint8_t kNsf2Irqs = 0x10;
inline constexpr uint8_t kNsf2NonReturningInit = 0x20;
inline constexpr uint8_t kNsf2NoPlay = 0x40;

// What raises the CPU's IRQ line for a file whose flags let it use IRQs:
// the frame counter's and the DMC's flags, and the timer at $401B-$401D,
// which counts down one per CPU cycle and raises its flag and reloads as it
// passes zero ($401B/$401C its 16-bit reload value, $401D bit 0 running;
// a $401D read returns bit 7 pending and bit 0 running, and acknowledges).
// Files with IRQs or a non-returning INIT also get the IRQ vector at
// $FFFE-$FFFF as RAM, starting with the file's bytes there, and the NMI and
// reset vectors pointing at the player's own code.

// The top page's reads for such files: the vectors, the ROM elsewhere. They
// change nothing.
uint8_t ReadTopPage(uint16_t address);

// Installs the handlers for the flags over those of InstallPageHandlers; no
// flags, no change.
void InstallInterruptHandlers(uint8_t flags);
// At the track reset: the timer stopped with its power-up reload $FFFF, no
// flag pending, the vector RAM from the file's bytes.
void ResetInterruptSources();
// Whether the IRQ line is held at the CPU's cycle. Rendering the sound up
// to there may stall the CPU for DMC fetches, which it is charged.
bool IrqLineHeld();
// The earliest cycle at which the line could rise (the timer's exact
// cycle, the sound's a lower bound), UINT32_MAX if nothing is due; a cycle
// count at or before the CPU's while the line is up.
uint32_t NextIrqEventCycle();
// While the line is held: up to what cycle polling it changes nothing, as it
// renders the sound, charging the CPU its DMC fetches, only from the sound's
// next possible rise on (and after a sound register access, which ends the
// CPU's run); the CPU's cycle when the sound is not known.
uint32_t IrqLineSettledUntil();
// The frame loop's counter restarts at each frame.
void InterruptSourcesFrameEnded(uint32_t frameCycles);

}  // namespace brimtone
