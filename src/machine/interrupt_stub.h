#pragma once

#include <cstdint>

namespace brimtone {

// The player's own code after the DriverStub, for files whose INIT need not
// return:
//   $500A  JSR INIT; JMP $500D          the second INIT, then the idle loop
//   $5010  PHA; TXA; PHA; TYA; PHA      the NMI handler: PLAY with A, X and
//          JSR PLAY; HLT                Y kept; the HLT tells the frame loop
//          PLA; TAY; PLA; TAX; PLA; RTI that PLAY has returned
// $5000-$51FF is never stored, so no program can overwrite it.
constexpr uint16_t kSecondInitAddress = 0x500A;
constexpr uint16_t kIdleLoopAddress = 0x500D;
constexpr uint16_t kNmiHandlerAddress = 0x5010;
constexpr uint16_t kPlayReturnPc = 0x5019;  // just past the handler's HLT
constexpr int kInterruptStubEnd = 0x20;     // page5 offset past the code

// Writes the code above into page5.
void WriteInterruptStub(uint16_t init, uint16_t play);

}  // namespace brimtone
