; An NSF2 program whose INIT does not return: the second INIT (Y = $81)
; idles, and PLAY, called by NMI, plays the song of loop_tracks.s track 1:
; an intro of 30 calls, then a loop of 40.
.include "square_tone.inc"

INTRO = 30
LOOP = 40

.include "nsf2_header.inc"

.segment "HEADER"
  NSF2_HEADER 1, "NMI loop", $20  ; a non-returning INIT, PLAY by NMI

.segment "ZEROPAGE"
pos: .res 1

.segment "CODE"
init:
  cpy #$81
  beq idle
  lda #$01
  sta $4015           ; square 1 on
  SQUARE1_TONE
  rts
idle:
  jmp idle

play:
  ldx pos
  lda notes,x
  sta $4002
  inx
  cpx #INTRO + LOOP
  bne :+
  ldx #INTRO
: stx pos
  rts

.include "loop_song.inc"
