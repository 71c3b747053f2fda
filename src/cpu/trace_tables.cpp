#include "cpu/trace_tables.h"

namespace brimtone {

// clang-format off
const std::array<const char*, 256> MnemonicTable = {
  // 0_
  " BRK ", " ORA ", "(HLT)", "(ASO)", "(SKB)", " ORA ", " ASL ", "(ASO)",
  " PHP ", " ORA ", " ASL ", "(ANC)", "(SKW)", " ORA ", " ASL ", "(ASO)",
  // 1_
  " BPL ", " ORA ", "(HLT)", "(ASO)", "(SKB)", " ORA ", " ASL ", "(ASO)",
  " CLC ", " ORA ", "(NOP)", "(ASO)", "(SKW)", " ORA ", " ASL ", "(ASO)",
  // 2_
  " JSR ", " AND ", "(HLT)", "(RLA)", " BIT ", " AND ", " ROL ", "(RLA)",
  " PLP ", " AND ", " ROL ", "(ANC)", " BIT ", " AND ", " ROL ", "(RLA)",
  // 3_
  " BMI ", " AND ", "(HLT)", "(RLA)", "(SKB)", " AND ", " ROL ", "(RLA)",
  " SEC ", " AND ", "(NOP)", "(RLA)", "(SKW)", " AND ", " ROL ", "(RLA)",
  // 4_
  " RTI ", " EOR ", "(HLT)", "(LSE)", "(SKB)", " EOR ", " LSR ", "(LSE)",
  " PHA ", " EOR ", " LSR ", "(ALR)", " JMP ", " EOR ", " LSR ", "(LSE)",
  // 5_
  " BVC ", " EOR ", "(HLT)", "(LSE)", "(SKB)", " EOR ", " LSR ", "(LSE)",
  " CLI ", " EOR ", "(NOP)", "(LSE)", "(SKW)", " EOR ", " LSR ", "(LSE)",
  // 6_
  " RTS ", " ADC ", "(HLT)", "(RRA)", "(SKB)", " ADC ", " ROR ", "(RRA)",
  " PLA ", " ADC ", " ROR ", "(ARR)", " JMP ", " ADC ", " ROR ", "(RRA)",
  // 7_
  " BVS ", " ADC ", "(HLT)", "(RRA)", "(SKB)", " ADC ", " ROR ", "(RRA)",
  " SEI ", " ADC ", "(NOP)", "(RRA)", "(SKW)", " ADC ", " ROR ", "(RRA)",
  // 8_
  "(SKB)", " STA ", "(SKB)", "(AXS)", " STY ", " STA ", " STX ", "(AXS)",
  " DEY ", "(SKB)", " TXA ", "(XAA)", " STY ", " STA ", " STX ", "(AXS)",
  // 9_
  " BCC ", " STA ", "(HLT)", "(AXA)", " STY ", " STA ", " STX ", "(AXS)",
  " TYA ", " STA ", " TXS ", "(TAS)", "(SAY)", " STA ", "(XAS)", "(AXA)",
  // A_
  " LDY ", " LDA ", " LDX ", "(LAX)", " LDY ", " LDA ", " LDX ", "(LAX)",
  " TAY ", " LDA ", " TAX ", "(OAL)", " LDY ", " LDA ", " LDX ", "(LAX)",
  // B_
  " BCS ", " LDA ", "(HLT)", "(LAX)", " LDY ", " LDA ", " LDX ", "(LAX)",
  " CLV ", " LDA ", " TSX ", "(LAS)", " LDY ", " LDA ", " LDX ", "(LAX)",
  // C_
  " CPY ", " CMP ", "(SKB)", "(DCM)", " CPY ", " CMP ", " DEC ", "(DCM)",
  " INY ", " CMP ", " DEX ", "(SAX)", " CPY ", " CMP ", " DEC ", "(DCM)",
  // D_
  " BNE ", " CMP ", "(HLT)", "(DCM)", "(SKB)", " CMP ", " DEC ", "(DCM)",
  " CLD ", " CMP ", "(NOP)", "(DCM)", "(SKW)", " CMP ", " DEC ", "(DCM)",
  // E_
  " CPX ", " SBC ", "(SKB)", "(INS)", " CPX ", " SBC ", " INC ", "(INS)",
  " INX ", " SBC ", " NOP ", "(SBC)", " CPX ", " SBC ", " INC ", "(INS)",
  // F_
  " BEQ ", " SBC ", "(HLT)", "(INS)", "(SKB)", " SBC ", " INC ", "(INS)",
  " SED ", " SBC ", "(NOP)", "(INS)", "(SKW)", " SBC ", " INC ", "(INS)",
};

const std::array<uint8_t, 256> ContextFormatTable = {
//   0  1  2  3  4  5  6  7  8   9  A   B  C  D   E   F
     0, 1, 0, 1, 4, 4, 4, 4, 0, 12, 11, 12, 8, 8,  8,  8,  // 0_
    13, 2, 0, 2, 5, 5, 5, 5, 0, 10,  0, 10, 9, 9,  9,  9,  // 1_
     8, 1, 0, 1, 4, 4, 4, 4, 0, 12, 11, 12, 8, 8,  8,  8,  // 2_
    13, 2, 0, 2, 5, 5, 5, 5, 0, 10,  0, 10, 9, 9,  9,  9,  // 3_
     0, 1, 0, 1, 4, 4, 4, 4, 0, 12, 11, 12, 8, 8,  8,  8,  // 4_
    13, 2, 0, 2, 5, 5, 5, 5, 0, 10,  0, 10, 9, 9,  9,  9,  // 5_
     0, 1, 0, 1, 4, 4, 4, 4, 0, 12, 11, 12, 3, 8,  8,  8,  // 6_
    13, 2, 0, 2, 5, 5, 5, 5, 0, 10,  0, 10, 9, 9,  9,  9,  // 7_
    12, 1, 12, 1, 4, 4, 4, 4, 0, 12, 0, 12, 8, 8,  8,  8,  // 8_
    13, 2, 0, 2, 5, 5, 7, 7, 0, 10,  0, 10, 9, 9, 10, 10,  // 9_
    12, 1, 12, 1, 4, 4, 4, 4, 0, 12, 0, 12, 8, 8,  8,  8,  // A_
    13, 2, 0, 2, 5, 5, 7, 7, 0, 10,  0, 10, 9, 9, 10, 10,  // B_
    12, 1, 12, 1, 4, 4, 4, 4, 0, 12, 0, 12, 8, 8,  8,  8,  // C_
    13, 2, 0, 2, 5, 5, 5, 5, 0, 10,  0, 10, 9, 9,  9,  9,  // D_
    12, 1, 12, 1, 4, 4, 4, 4, 0, 12, 0, 12, 8, 8,  8,  8,  // E_
    13, 2, 0, 2, 5, 5, 5, 5, 0, 10,  0, 10, 9, 9,  9,  9,  // F_
};
// clang-format on

}  // namespace brimtone
