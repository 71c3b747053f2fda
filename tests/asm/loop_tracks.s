; Four tracks on square 1 for the loop search, PLAY writing one period a
; call. Track 1: an intro of 30 calls, then a loop of 40. Track 2: the
; same, with a frame counter in RAM that nothing reads. Track 3: a period
; from a 16-bit counter, which comes back only after 65536 calls. Track 4:
; a jingle of 20 calls, after which every voice is off for good.
.include "nsf_header.inc"
.include "square_tone.inc"

INTRO = 30
LOOP = 40
JINGLE = 20

.segment "HEADER"
  NSF_HEADER 4, 1, $8000, init, play, "Loop tracks", "Brimtone", "Public domain", 0

.segment "ZEROPAGE"
track: .res 1
pos: .res 1
ticks: .res 1
wide: .res 2

.segment "CODE"
init:                 ; A = track, from 0
  sta track
  lda #$01
  sta $4015           ; square 1 on
  SQUARE1_TONE
  rts

play:
  ldx track
  cpx #1
  bne :+
  inc ticks           ; track 2's counter
: cpx #2
  beq counting
  cpx #3
  beq jingle
  ldx pos
  lda notes,x
  sta $4002
  inx
  cpx #INTRO + LOOP
  bne :+
  ldx #INTRO          ; back to the loop's first call
: stx pos
  rts

counting:
  inc wide
  bne :+
  inc wide + 1
: lda wide
  eor wide + 1
  sta $4002
  rts

jingle:
  ldx pos
  cpx #JINGLE
  beq over
  lda notes,x
  sta $4002
  inc pos
  rts
over:
  lda #$00
  sta $4015           ; every voice off
  rts

.include "loop_song.inc"
