; Every third PLAY call (calls 3, 6, 9, ...) runs for about 38000 cycles,
; past the end of its 29781-cycle frame; the others take a few dozen.
.include "nsf_header.inc"

.segment "HEADER"
  NSF_HEADER 1, 1, $8000, init, play, "Profile overrun", "Brimtone", "Public domain", 0

.segment "ZEROPAGE"
phase: .res 1

.segment "CODE"
init:
  lda #3
  sta phase
  rts

play:
  dec phase
  bne short
  lda #3
  sta phase
  ldx #30
outer:
  ldy #0
inner:
  dey
  bne inner          ; 256 passes of 5 cycles, less one
  dex
  bne outer
short:
  rts
