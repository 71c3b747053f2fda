; Three tracks, each on a voice of its own: square 1, the triangle, the
; noise; PLAY moves the pitch every frame. The title holds characters that
; file names cannot.
.include "nsf_header.inc"
.include "square_tone.inc"

.segment "HEADER"
  NSF_HEADER 3, 1, $8000, init, play, "Three/Tracks: A*B", "Brimtone", "Public domain", 0

.segment "ZEROPAGE"
track: .res 1
pitch: .res 1

.segment "CODE"
init:                 ; A = track, from 0
  sta track
  lda #$0F
  sta $4015
  SQUARE1_TONE        ; heard on track 1 only: the others silence it below
  lda track
  beq done
  lda #$30
  sta $4000           ; square 1 at volume 0
  lda track
  cmp #1
  bne noise
  lda #$FF
  sta $4008           ; triangle: linear counter held
  lda #$01
  sta $400B
  rts
noise:
  lda #$3A            ; halted length, constant volume 10
  sta $400C
  lda #$08
  sta $400F
done:
  rts

play:
  inc pitch
  lda pitch
  ldx track
  bne other
  sta $4002           ; the square's period
  rts
other:
  cpx #1
  bne noise_pitch
  sta $400A           ; the triangle's period
  rts
noise_pitch:
  and #$0F
  sta $400E           ; the noise's period
  rts
