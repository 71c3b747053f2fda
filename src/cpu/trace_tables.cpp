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
// clang-format on

}  // namespace brimtone
