; VRC6 demo: a short looping tune in A minor. VRC6 pulse 1 plays the lead,
; pulse 2 the chord thirds, the sawtooth a held counter-line and the 2A03
; square 1 the bass.
.include "nsf_header.inc"
.include "step_clock.inc"
.include "square_bass.inc"

STEP_FRAMES = 8         ; frames per eighth note
SONG_STEPS  = 32        ; four bars of eight steps; a power of two
HOLD = 0                ; song byte: keep the sounding note
REST = 1                ; song byte: silence the voice
LEAD_FLOOR = 9          ; the lead's volume decays to this and holds
SAW_RATE = 22           ; sawtooth loudness (accumulator step)

; Note numbers index the period tables: C2 is 2, one per semitone.
N_F2 = 7
N_G2 = 9
N_A2 = 11
N_C3 = 14
N_D3 = 16
N_E3 = 18
N_F3 = 19
N_G3 = 21
N_A3 = 23
N_B3 = 25
N_C4 = 26
N_D4 = 28
N_E4 = 30
N_G4 = 33
N_A4 = 35
N_B4 = 37
N_C5 = 38
N_D5 = 40
N_E5 = 42
N_F5 = 43
N_G5 = 45
N_A5 = 47

.segment "HEADER"
  NSF_HEADER 1, 1, $8000, init, play, "VRC6 Demo", "Brimtone", "Public domain", 1

.segment "ZEROPAGE"
tick:       .res 1      ; frame within the step
step:       .res 1      ; step of the song
leadVolume: .res 1

.segment "CODE"
init:
  SQUARE_BASS_INIT $0F
  lda #$36              ; pulse 2: 25 % duty, volume 6
  sta $A000
  lda #SAW_RATE
  sta $B000
  lda #0
  sta tick
  sta step
  sta leadVolume
  sta $9002
  sta $A002
  sta $B002
  rts

play:
  lda tick
  bne @sound
  jsr StartStep
@sound:
  lda leadVolume
  ora #$70              ; duty 7: half the steps high
  sta $9000
  cmp #$70 + LEAD_FLOOR + 1
  bcc @advance
  dec leadVolume
@advance:
  ADVANCE_STEP
  rts

; Starts the notes of the current step on every voice.
StartStep:
  ldx step
  lda lead, x
  beq @harmony
  cmp #REST
  bne @leadNote
  lda #0
  sta leadVolume
  beq @harmony
@leadNote:
  tay
  lda pulseLo, y
  sta $9001
  lda pulseHi, y
  ora #$80
  sta $9002
  lda #15
  sta leadVolume

@harmony:
  lda harmony, x
  beq @saw
  cmp #REST
  bne @harmonyNote
  lda #0
  sta $A002
  beq @saw
@harmonyNote:
  tay
  lda pulseLo, y
  sta $A001
  lda pulseHi, y
  ora #$80
  sta $A002

@saw:
  lda counter, x
  beq @bass
  cmp #REST
  bne @sawNote
  lda #0
  sta $B002
  beq @bass
@sawNote:
  tay
  lda sawLo, y
  sta $B001
  lda sawHi, y
  ora #$80
  sta $B002

@bass:
  SQUARE_BASS pulseLo, pulseHi

.segment "RODATA"
lead:
  .byte N_A4, N_C5, N_E5, N_A5, N_G5, N_E5, N_C5, N_E5
  .byte N_F5, N_E5, N_D5, N_C5, N_D5, HOLD, N_A4, HOLD
  .byte N_G4, N_C5, N_E5, N_G5, N_A5, N_G5, N_E5, N_C5
  .byte N_D5, N_E5, N_D5, N_B4, N_C5, HOLD, REST, HOLD
harmony:
  .byte N_C4, HOLD, HOLD, HOLD, N_E4, HOLD, HOLD, HOLD
  .byte N_A3, HOLD, HOLD, HOLD, N_C4, HOLD, HOLD, HOLD
  .byte N_E4, HOLD, HOLD, HOLD, N_G4, HOLD, HOLD, HOLD
  .byte N_D4, HOLD, HOLD, HOLD, N_E4, HOLD, HOLD, HOLD
counter:
  .byte N_A3, HOLD, HOLD, HOLD, HOLD, HOLD, HOLD, HOLD
  .byte N_F3, HOLD, HOLD, HOLD, HOLD, HOLD, HOLD, HOLD
  .byte N_C4, HOLD, HOLD, HOLD, HOLD, HOLD, HOLD, HOLD
  .byte N_G3, HOLD, HOLD, HOLD, N_C4, HOLD, HOLD, HOLD
bass:
  .byte N_A2, HOLD, N_E3, HOLD, N_A2, HOLD, N_E3, HOLD
  .byte N_F2, HOLD, N_C3, HOLD, N_F2, HOLD, N_C3, HOLD
  .byte N_C3, HOLD, N_G2, HOLD, N_C3, HOLD, N_G2, HOLD
  .byte N_G2, HOLD, N_D3, HOLD, N_C3, HOLD, N_G2, HOLD

; Periods for equal temperament at A4 = 440 Hz, C2 to C7: the pulses and the
; 2A03 square step 16 times per cycle, the sawtooth 14 times.
pulseLo:
  .byte 0, 0
  .byte $AD, $4D, $F3, $9D, $4C, $00, $B8, $74, $34, $F8, $BF, $89
  .byte $56, $26, $F9, $CE, $A6, $80, $5C, $3A, $1A, $FB, $DF, $C4
  .byte $AB, $93, $7C, $67, $52, $3F, $2D, $1C, $0C, $FD, $EF, $E1
  .byte $D5, $C9, $BD, $B3, $A9, $9F, $96, $8E, $86, $7E, $77, $70
  .byte $6A, $64, $5E, $59, $54, $4F, $4B, $46, $42, $3F, $3B, $38
  .byte $34
pulseHi:
  .byte 0, 0
  .byte $06, $06, $05, $05, $05, $05, $04, $04, $04, $03, $03, $03
  .byte $03, $03, $02, $02, $02, $02, $02, $02, $02, $01, $01, $01
  .byte $01, $01, $01, $01, $01, $01, $01, $01, $01, $00, $00, $00
  .byte $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00
  .byte $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00
  .byte $00
sawLo:
  .byte 0, 0
  .byte $A2, $34, $CC, $6B, $0E, $B7, $65, $18, $CE, $89, $48, $0A
  .byte $D0, $99, $66, $35, $07, $DB, $B2, $8B, $67, $44, $23, $05
  .byte $E8, $CC, $B2, $9A, $83, $6D, $59, $45, $33, $22, $11, $02
  .byte $F3, $E6, $D9, $CC, $C1, $B6, $AC, $A2, $99, $90, $88, $80
  .byte $79, $72, $6C, $66, $60, $5B, $55, $51, $4C, $48, $44, $40
  .byte $3C
sawHi:
  .byte 0, 0
  .byte $07, $07, $06, $06, $06, $05, $05, $05, $04, $04, $04, $04
  .byte $03, $03, $03, $03, $03, $02, $02, $02, $02, $02, $02, $02
  .byte $01, $01, $01, $01, $01, $01, $01, $01, $01, $01, $01, $01
  .byte $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00
  .byte $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00
  .byte $00
