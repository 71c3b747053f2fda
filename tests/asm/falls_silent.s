; Square 1 and the triangle sound from INIT on; PLAY call 100 (in frame
; 100) turns every voice off, after which the output holds one level.
.include "nsf_header.inc"
.include "square_tone.inc"

.segment "HEADER"
  NSF_HEADER 1, 1, $8000, init, play, "Falls silent", "Brimtone", "Public domain", 0

.segment "ZEROPAGE"
calls: .res 1

.segment "CODE"
init:
  lda #$05
  sta $4015           ; square 1 and triangle on
  SQUARE1_TONE
  lda #$FF
  sta $4008           ; triangle: linear counter held
  lda #$40
  sta $400A
  lda #$01
  sta $400B
  rts

play:
  inc calls
  lda calls
  cmp #100
  bne done
  lda #$00
  sta $4015           ; every voice off
done:
  rts
