#pragma once

#include <cstdint>

namespace brimtone {

// What decides a track's music from one PLAY call on, reduced to hashes:
//   in:  the driver at the call: the RAM the program can read
//        ($0000-$07FF, $5000-$5FFF with the bank registers, $6000-$7FFF,
//        an FDS file's RAM at $8000-$DFFF) and the bank slots; and what
//        the call leaves, taken as the next call starts: the 6502
//        registers and the last value the program wrote to each sound
//        register (for the chips with an address port, to each register
//        behind it, and the port itself). Taken at the call itself, these
//        would still be the last call's, and a loop would be found one
//        call after the one that starts it. A driver that reads the
//        registers it is called with is still covered: where a different
//        value changes what it does, the next call's hash differs, and the
//        search takes no loop that does not hold.
//   out: what runs on its own, against the frames rather than with the
//        song: the frame sequencer's phase, the sample clock, the noise
//        shift register, the voices' timers, phases, envelope, sweep and
//        length counters, the DMC's place in its sample, and the cycle a
//        call starts on within its frame.
// Two equal hashes mean the driver stands where it stood and has programmed
// the same sound, so the music goes on as it went on from there.
void LoopStateReset();
// Every sound register write of the program; those no chip played decodes
// (the mirrors) are passed over, as the engine passes them over.
void LoopStateNoteWrite(uint16_t address, uint8_t value);
// Every sound register read: a read of the Namco 163's data port steps its
// address as a write does.
void LoopStateNoteRead(uint16_t address);
uint64_t LoopDriverHash();
// The 6502 registers and the programmed sound.
uint64_t LoopLeftHash();

}  // namespace brimtone
