#include "machine/interrupt_stub.h"

#include <cstring>

#include "machine/loader.h"
#include "machine/machine_state.h"

namespace brimtone {

void WriteInterruptStub(uint16_t init, uint16_t play) {
  const auto low = [](uint16_t word) { return static_cast<uint8_t>(word); };
  const auto high = [](uint16_t word) { return static_cast<uint8_t>(word >> 8); };
  // clang-format off
  const uint8_t code[kInterruptStubEnd - kDriverStubSize] = {
      0x20, low(init), high(init),                          // $500A JSR INIT
      0x4C, low(kIdleLoopAddress), high(kIdleLoopAddress),  // $500D JMP $500D
      0x48, 0x8A, 0x48, 0x98, 0x48,                         // $5010 PHA TXA PHA TYA PHA
      0x20, low(play), high(play),                          // $5015 JSR PLAY
      0xF2,                                                 // $5018 HLT
      0x68, 0xA8, 0x68, 0xAA, 0x68,                         // $5019 PLA TAY PLA TAX PLA
      0x40,                                                 // $501E RTI
      0x00};
  // clang-format on
  static_assert(kDriverStubSize == (kSecondInitAddress & 0x0FFF));
  std::memcpy(machine.page5 + kDriverStubSize, code, sizeof code);
}

}  // namespace brimtone
