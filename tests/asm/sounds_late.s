; Silent for the first 200 PLAY calls (over 3 seconds), then a square tone.
.include "nsf_header.inc"
.include "square_tone.inc"

.segment "HEADER"
  NSF_HEADER 1, 1, $8000, init, play, "Sounds late", "Brimtone", "Public domain", 0

.segment "ZEROPAGE"
calls: .res 1

.segment "CODE"
init:
  rts

play:
  inc calls
  lda calls
  cmp #200
  bne done
  lda #$01
  sta $4015           ; square 1 on
  SQUARE1_TONE
done:
  rts
