; Smallest NSF: INIT sets up nothing, PLAY writes one square note.
.include "nsf_header.inc"

.segment "HEADER"
  NSF_HEADER 1, 1, $8000, init, play, "Smoke", "Brimtone", "Public domain", 0

.segment "CODE"
init:
  rts
play:
  lda #$8F
  sta $4000
  rts
