#pragma once

#include <cstdint>

namespace brimtone {

// Why RunWithInterrupts came back.
enum class RunStop : uint8_t { kEnd, kHalted, kNmiDue };

// Runs the CPU towards end for a file that uses interrupts: an IRQ is taken
// between instructions whenever irqs is set, the line is held and I lets it
// through. Each run goes only to the next cycle the line could rise at, or
// instruction by instruction while the line is held but masked, so the
// instruction loop itself never looks at the line. Comes back at end, when
// the CPU halts or jams, or at nmiAt (UINT32_MAX for none), the NMI not yet
// taken.
RunStop RunWithInterrupts(uint32_t end, bool irqs, uint32_t nmiAt);

}  // namespace brimtone
