; Routines of a known length for the cycle report. Counted from the first
; cycle of the stub's JSR to the end of the RTS:
;   INIT: JSR 6 + LDY 2 + 9 x (DEY 2 + BNE 3) + DEY 2 + BNE 2 + RTS 6 = 63
;   PLAY: JSR 6 + LDX 2 + 199 x (DEX 2 + BNE 3) + DEX 2 + BNE 2 + RTS 6 = 1013
; Both loops stay within one page, so no branch takes a page-crossing cycle.
.include "nsf_header.inc"

.segment "HEADER"
  NSF_HEADER 1, 1, $8000, init, play, "Profile steady", "Brimtone", "Public domain", 0

.segment "CODE"
init:
  ldy #10
init_loop:
  dey
  bne init_loop
  rts

play:
  ldx #200
play_loop:
  dex
  bne play_loop
  rts
