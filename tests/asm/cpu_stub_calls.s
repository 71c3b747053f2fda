; INIT records its registers and runs for about 51000 cycles, so that it
; spans two frames; each PLAY call then counts itself and stores a byte read
; from a ROM table, to SRAM and to a sound register.
.include "nsf_header.inc"

.segment "HEADER"
  NSF_HEADER 4, 1, $8000, init, play, "CPU stub calls", "Brimtone", "Public domain", 0

.segment "ZEROPAGE"
count: .res 1

.segment "CODE"
init:
  sta $6000          ; the track number
  stx $6001          ; the NTSC/PAL flag
  ldy #40
outer:
  ldx #0
inner:
  dex
  bne inner          ; 256 passes of 5 cycles
  dey
  bne outer
  lda #$AA
  sta $6003          ; INIT has finished
  rts

play:
  inc count
  ldy count
  lda table,y
  sta $6002
  sta $4000
  rts

.segment "RODATA"
table:
  .byte $00, $11, $22, $33, $44, $55
