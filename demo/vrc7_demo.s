; VRC7 demo: the opening phrase of the Ode to Joy in C major. FM channel 0
; plays the tune (clarinet), channel 1 the chord thirds (guitar), channel 2
; a held tone of each chord (organ), and the 2A03 square 1 the bass.
.include "nsf_header.inc"
.include "step_clock.inc"
.include "square_bass.inc"

STEP_FRAMES = 8         ; frames per eighth note
SONG_STEPS  = 32        ; four bars of eight steps; a power of two
HOLD = 0                ; song byte: keep the sounding note
REST = 1                ; song byte: release the voice
FM_VOICES = 3

; Note numbers index the period tables: C2 is 2, one per semitone.
N_G2 = 9
N_B2 = 13
N_C3 = 14
N_D3 = 16
N_E3 = 18
N_G3 = 21
N_B3 = 25
N_C4 = 26
N_D4 = 28
N_E4 = 30
N_F4 = 31
N_G4 = 33
N_B4 = 37
N_C5 = 38
N_D5 = 40
N_E5 = 42
N_F5 = 43
N_G5 = 45

.segment "HEADER"
  NSF_HEADER 1, 1, $8000, init, play, "VRC7 Demo", "Brimtone", "Public domain", 2

.segment "ZEROPAGE"
tick:    .res 1         ; frame within the step
step:    .res 1         ; step of the song
voice:   .res 1         ; FM channel being started
note:    .res 1
keyBits: .res FM_VOICES ; each channel's $20 byte without the key bit

.segment "CODE"
init:
  SQUARE_BASS_INIT $01
  ldx #0
@instruments:
  txa
  clc
  adc #$30
  tay
  lda instruments, x
  jsr WriteFmY
  lda #0
  sta keyBits, x
  inx
  cpx #FM_VOICES
  bne @instruments
  lda #0
  sta tick
  sta step
  rts

play:
  lda tick
  bne @advance
  jsr StartStep
@advance:
  ADVANCE_STEP
  rts

; Writes A to the FM register in Y. The chip wants 6 CPU cycles after the
; register select and 42 after the data before the next port write.
; Keeps X.
WriteFmY:
  sty $9010
  nop
  nop
  sta $9030
  ldy #8
@wait:
  dey
  bne @wait
  rts

; Starts the notes of the current step on every voice.
StartStep:
  ldx #0
@voice:
  stx voice
  txa                   ; the voice's row of the song: 32 steps each
  asl
  asl
  asl
  asl
  asl
  clc
  adc step
  tay
  lda song, y
  beq @next
  cmp #REST
  beq @release
  sta note
  jsr KeyOff            ; a new note needs the key to go on again
  ldx note
  lda fmLo, x
  pha
  lda voice
  clc
  adc #$10
  tay
  pla
  ldx voice
  jsr WriteFmY
  ldx note
  lda fmHi, x
  ldx voice
  sta keyBits, x
  ora #$10
  pha
  txa
  clc
  adc #$20
  tay
  pla
  jsr WriteFmY
  jmp @next
@release:
  jsr KeyOff
@next:
  ldx voice
  inx
  cpx #FM_VOICES
  bne @voice

  ldx step
  lda bass, x
  beq @done
  cmp #REST
  bne @bassNote
  lda #$B0
  sta $4000
  rts
@bassNote:
  tay
  lda pulseLo, y
  sta $4002
  lda pulseHi, y
  sta $4003             ; length index 0: a nonzero count, held by the halt bit
  lda #$BA              ; volume 10
  sta $4000
@done:
  rts

; The current voice's key off, F-number and block kept.
KeyOff:
  lda voice
  clc
  adc #$20
  tay
  ldx voice
  lda keyBits, x
  jmp WriteFmY

.segment "RODATA"
; Instrument << 4 | volume (3 dB steps down) of channels 0-2.
instruments:
  .byte $52, $25, $86
song:
lead:
  .byte N_E5, HOLD, N_E5, HOLD, N_F5, HOLD, N_G5, HOLD
  .byte N_G5, HOLD, N_F5, HOLD, N_E5, HOLD, N_D5, HOLD
  .byte N_C5, HOLD, N_C5, HOLD, N_D5, HOLD, N_E5, HOLD
  .byte N_E5, HOLD, HOLD, N_D5, N_D5, HOLD, HOLD, REST
harmony:
  .byte N_C4, HOLD, HOLD, HOLD, N_E4, HOLD, HOLD, HOLD
  .byte N_B3, HOLD, HOLD, HOLD, N_D4, HOLD, HOLD, HOLD
  .byte N_E4, HOLD, HOLD, HOLD, N_C4, HOLD, HOLD, HOLD
  .byte N_G3, HOLD, HOLD, HOLD, N_B3, HOLD, HOLD, HOLD
counter:
  .byte N_G4, HOLD, HOLD, HOLD, HOLD, HOLD, HOLD, HOLD
  .byte N_G4, HOLD, HOLD, HOLD, HOLD, HOLD, HOLD, HOLD
  .byte N_G4, HOLD, HOLD, HOLD, HOLD, HOLD, HOLD, HOLD
  .byte N_B4, HOLD, HOLD, HOLD, HOLD, HOLD, HOLD, REST
bass:
  .byte N_C3, HOLD, N_G2, HOLD, N_C3, HOLD, N_G2, HOLD
  .byte N_G2, HOLD, N_D3, HOLD, N_G2, HOLD, N_D3, HOLD
  .byte N_C3, HOLD, N_G2, HOLD, N_C3, HOLD, N_E3, HOLD
  .byte N_G2, HOLD, N_D3, HOLD, N_B2, HOLD, N_G2, HOLD

; F-number low bytes and $20 bytes (block << 1 | F-number bit 8) for
; equal temperament at A4 = 440 Hz, C2 to C7, each F-number in 256-511 for
; the finest steps: f = 3579545 / 72 * F / 2^(19 - block).
fmLo:
  .byte 0, 0
  .byte $59, $6D, $83, $9A, $B3, $CC, $E8, $02, $12, $22, $33, $46
  .byte $59, $6D, $83, $9A, $B3, $CC, $E8, $02, $12, $22, $33, $46
  .byte $59, $6D, $83, $9A, $B3, $CC, $E8, $02, $12, $22, $33, $46
  .byte $59, $6D, $83, $9A, $B3, $CC, $E8, $02, $12, $22, $33, $46
  .byte $59, $6D, $83, $9A, $B3, $CC, $E8, $02, $12, $22, $33, $46
  .byte $59
fmHi:
  .byte 0, 0
  .byte $03, $03, $03, $03, $03, $03, $03, $05, $05, $05, $05, $05
  .byte $05, $05, $05, $05, $05, $05, $05, $07, $07, $07, $07, $07
  .byte $07, $07, $07, $07, $07, $07, $07, $09, $09, $09, $09, $09
  .byte $09, $09, $09, $09, $09, $09, $09, $0B, $0B, $0B, $0B, $0B
  .byte $0B, $0B, $0B, $0B, $0B, $0B, $0B, $0D, $0D, $0D, $0D, $0D
  .byte $0D

.include "square_periods.inc"
