#pragma once

#include <cstdint>

namespace brimtone {

enum class Interrupt : uint8_t { kIrq, kNmi };

// Whether an IRQ would wait now: the I flag as the last instruction polled
// it. CLI, SEI and PLP change I after their poll, so the flag they leave
// counts only from the next instruction on; RTI's counts at once.
bool CpuIrqMasked();

// Whether I is set and stays so until an instruction clears it: no CLI, SEI
// or PLP just before, whose flag counts from the next poll on.
bool CpuIrqMaskedUntilCleared();

// The 7-cycle interrupt sequence between two instructions: PC and P pushed
// (B clear), I set, PC loaded from the vector at $FFFE (IRQ) or $FFFA (NMI),
// read through the page handlers. An open trace log gets a line for it.
void CpuTakeInterrupt(Interrupt kind);

// Polls the inputs between instructions: an NMI on the rise of nmi (a level
// held high is taken once), otherwise an IRQ while irq is held and not
// masked. Returns whether one was taken.
bool CpuPollInterrupts(bool irq, bool nmi);

}  // namespace brimtone
