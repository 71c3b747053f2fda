// Emulated 6502 cycles per second of CpuRun on a mix shaped like a music
// driver's PLAY routine: per-channel zero-page state, a zero-page pointer into
// ROM, indexed ROM and SRAM accesses, sound register writes through a handler,
// loops, branches, the stack and JSR/RTS.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "cpu/cpu.h"
#include "machine/machine_state.h"
#include "machine/page_handlers.h"

namespace {

using namespace brimtone;

uint8_t rom[0x8000];
uint8_t sram[0x2000];
uint8_t soundRegisters[0x20];

uint8_t OwnReadRam(uint16_t a) { return machine.ram[a & 0x07FF]; }
void OwnWriteRam(uint16_t a, uint8_t v) { machine.ram[a & 0x07FF] = v; }
uint8_t OwnReadSram(uint16_t a) { return sram[a & 0x1FFF]; }
void OwnWriteSram(uint16_t a, uint8_t v) { sram[a & 0x1FFF] = v; }
uint8_t ReadRom(uint16_t a) { return rom[a & 0x7FFF]; }
uint8_t ReadOther(uint16_t a) { return static_cast<uint8_t>(a >> 8); }
void WriteSound(uint16_t a, uint8_t v) { soundRegisters[a & 0x1F] = v; }
void WriteNothing(uint16_t, uint8_t) {}

// Lays down code at $8000 upward; branches go back to a label.
class Assembler {
 public:
  uint16_t Here() const { return static_cast<uint16_t>(0x8000 + size_); }
  void Op(uint8_t opcode) { rom[size_++] = opcode; }
  void Op(uint8_t opcode, uint8_t operand) {
    Op(opcode);
    Op(operand);
  }
  void OpWord(uint8_t opcode, uint16_t operand) {
    Op(opcode);
    Op(static_cast<uint8_t>(operand));
    Op(static_cast<uint8_t>(operand >> 8));
  }
  void BranchBack(uint8_t opcode, uint16_t label) {
    Op(opcode, static_cast<uint8_t>(label - (Here() + 2)));
  }

 private:
  int size_ = 0;
};

void BuildProgram() {
  for (int i = 0; i < 0x8000; ++i) rom[i] = static_cast<uint8_t>(i * 7 + 3);
  Assembler as;
  const uint16_t play = 0x8010;
  as.OpWord(0x20, play);    // start: JSR play
  as.OpWord(0x4C, 0x8000);  //        JMP start
  while (as.Here() < play) as.Op(0xEA);

  as.Op(0xA2, 0x00);  // play:  LDX #0
  const uint16_t channel = as.Here();
  as.Op(0xB5, 0x20);             // channel: LDA $20,X
  as.Op(0x18);                   //          CLC
  as.Op(0x69, 0x03);             //          ADC #3
  as.Op(0x95, 0x20);             //          STA $20,X
  as.Op(0xB4, 0x30);             //          LDY $30,X
  as.Op(0xB1, 0x40);             //          LDA ($40),Y
  as.OpWord(0x9D, 0x4000);       //          STA $4000,X
  as.OpWord(0xBD, 0x9100);       //          LDA $9100,X
  as.Op(0x45, 0x50);             //          EOR $50
  as.Op(0x85, 0x50);             //          STA $50
  as.Op(0xF6, 0x30);             //          INC $30,X
  as.Op(0xE8);                   //          INX
  as.Op(0xE0, 0x04);             //          CPX #4
  as.BranchBack(0xD0, channel);  //       BNE channel
  as.Op(0xA0, 0x10);             //          LDY #16
  const uint16_t delay = as.Here();
  as.OpWord(0xB9, 0x6000);     // delay: LDA $6000,Y
  as.Op(0x69, 0x01);           //        ADC #1
  as.OpWord(0x99, 0x6000);     //        STA $6000,Y
  as.Op(0x48);                 //        PHA
  as.Op(0x68);                 //        PLA
  as.Op(0x88);                 //        DEY
  as.BranchBack(0xD0, delay);  //     BNE delay
  as.Op(0x60);                 //        RTS
}

// Handlers of the benchmark's own, or the player's (InstallPageHandlers over
// the ROM in eight banks, the sound registers still the stub above).
void SetUpMachine(bool playerHandlers) {
  BuildProgram();
  if (playerHandlers) {
    InstallPageHandlers(0);
    for (int slot = 0; slot < 8; ++slot) machine.bankSlots[slot] = rom + slot * 0x1000;
    machine.writeHandlers[4] = WriteSound;
    std::copy(std::begin(sram), std::end(sram), machine.sram);
  } else {
    for (int page = 0; page < 16; ++page) {
      machine.readHandlers[page] = ReadOther;
      machine.writeHandlers[page] = WriteNothing;
    }
    machine.readHandlers[0] = machine.readHandlers[1] = OwnReadRam;
    machine.writeHandlers[0] = machine.writeHandlers[1] = OwnWriteRam;
    machine.writeHandlers[4] = WriteSound;
    machine.readHandlers[6] = machine.readHandlers[7] = OwnReadSram;
    machine.writeHandlers[6] = machine.writeHandlers[7] = OwnWriteSram;
    for (int page = 8; page < 16; ++page) machine.readHandlers[page] = ReadRom;
  }
  machine.ram[0x40] = 0x00;  // ($40) points at $9000
  machine.ram[0x41] = 0x90;
  machine.pc = 0x8000;
  machine.sp = 0xFF;
  machine.p = 0x04;
  machine.cycleCount = 0;
  machine.haltState = Running;
  machine.traceFile = nullptr;
}

void BM_CpuRunFrames(benchmark::State& state) {
  SetUpMachine(state.range(0) != 0);
  constexpr uint32_t kFrame = 29781;
  double cycles = 0;
  for (auto _ : state) {
    const uint32_t start = machine.cycleCount;
    CpuRun(kFrame);
    cycles += machine.cycleCount - start;
    machine.cycleCount -= kFrame;
    benchmark::DoNotOptimize(machine.a);
  }
  state.counters["emulated_cycles_per_s"] = benchmark::Counter(cycles, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CpuRunFrames)->Arg(0)->Arg(1)->ArgName("player_handlers");

}  // namespace
