; Sunsoft 5B demo: "Twinkle, Twinkle, Little Star" in G major, looping.
; Channel A plays the tune, channel B held chord tones, channel C a plucked
; arpeggio, each pluck restarting the shared envelope on a falling shape,
; and the 2A03 square 1 the bass.
.include "nsf_header.inc"
.include "step_clock.inc"
.include "square_bass.inc"

STEP_FRAMES = 8         ; frames per eighth note
SONG_STEPS  = 32        ; four bars of eight steps; a power of two
HOLD = 0                ; song byte: keep the sounding note
REST = 1                ; song byte: silence the voice
LEAD_FLOOR = 11         ; the tune's volume decays to this and holds
CHORD_VOLUME = 10
; One envelope ramp (32 steps of 16 x period cycles, 1.5 dB each) lasts
; about two steps: a pluck fades by 24 dB over its own.
PLUCK_PERIOD = 930
PLUCK_SHAPE = $09       ; fall once, then hold 0

ADDRESS_PORT = $C000
DATA_PORT = $E000
R_TONE_A = 0            ; chip registers
R_TONE_B = 2
R_TONE_C = 4
R_MIXER = 7
R_VOLUME_A = 8
R_VOLUME_B = 9
R_VOLUME_C = 10
R_ENVELOPE_LOW = 11
R_ENVELOPE_HIGH = 12
R_SHAPE = 13
FROM_ENVELOPE = $10     ; volume register: the channel follows the envelope

; Note numbers index the 5B's period table, G3 to E5 in G major.
N_G3 = 2
N_A3 = 3
N_B3 = 4
N_C4 = 5
N_D4 = 6
N_E4 = 7
N_G4 = 8
N_A4 = 9
N_B4 = 10
N_C5 = 11
N_D5 = 12
N_E5 = 13
; and the bass's, on the 2A03.
B_G2 = 2
B_C3 = 3
B_D3 = 4

.segment "HEADER"
  NSF_HEADER 1, 1, $8000, init, play, "Sunsoft 5B Demo", "Brimtone", "Public domain", $20

.segment "ZEROPAGE"
tick:       .res 1      ; frame within the step
step:       .res 1      ; step of the song
leadVolume: .res 1

.segment "CODE"
init:
  SQUARE_BASS_INIT $0F
  lda #$38              ; the three tones on, the noise off
  ldx #R_MIXER
  jsr WriteRegister
  lda #<PLUCK_PERIOD
  ldx #R_ENVELOPE_LOW
  jsr WriteRegister
  lda #>PLUCK_PERIOD
  ldx #R_ENVELOPE_HIGH
  jsr WriteRegister
  lda #FROM_ENVELOPE
  ldx #R_VOLUME_C
  jsr WriteRegister
  lda #0
  sta tick
  sta step
  sta leadVolume
  ldx #R_VOLUME_A
  jsr WriteRegister
  ldx #R_VOLUME_B
  jsr WriteRegister
  rts

play:
  lda tick
  bne @sound
  jsr StartStep
@sound:
  lda leadVolume
  ldx #R_VOLUME_A
  jsr WriteRegister
  cmp #LEAD_FLOOR + 1
  bcc @advance
  dec leadVolume
@advance:
  ADVANCE_STEP
  rts

; Writes A to chip register X; keeps A and X.
WriteRegister:
  stx ADDRESS_PORT
  sta DATA_PORT
  rts

; Sets the tone period of the channel whose period register is X to note Y.
SetTone:
  lda toneLo, y
  jsr WriteRegister
  inx
  lda toneHi, y
  jmp WriteRegister

; Starts the notes of the current step on every voice.
StartStep:
  ldx step
  lda lead, x
  beq @chord
  cmp #REST
  bne @leadNote
  lda #0
  sta leadVolume
  beq @chord
@leadNote:
  tay
  ldx #R_TONE_A
  jsr SetTone
  lda #15
  sta leadVolume

@chord:
  ldx step
  lda chord, x
  beq @pluck
  cmp #REST
  bne @chordNote
  lda #0
  ldx #R_VOLUME_B
  jsr WriteRegister
  jmp @pluck
@chordNote:
  tay
  ldx #R_TONE_B
  jsr SetTone
  lda #CHORD_VOLUME
  ldx #R_VOLUME_B
  jsr WriteRegister

@pluck:
  ldx step
  lda pluck, x
  cmp #N_G3
  bcc @bass             ; a rest or a hold: the last pluck dies away
  tay
  ldx #R_TONE_C
  jsr SetTone
  lda #PLUCK_SHAPE      ; any shape write restarts the envelope
  ldx #R_SHAPE
  jsr WriteRegister

@bass:
  ldx step
  SQUARE_BASS bassLo, bassHi

.segment "RODATA"
lead:
  .byte N_G4, HOLD, N_G4, HOLD, N_D5, HOLD, N_D5, HOLD
  .byte N_E5, HOLD, N_E5, HOLD, N_D5, HOLD, HOLD, HOLD
  .byte N_C5, HOLD, N_C5, HOLD, N_B4, HOLD, N_B4, HOLD
  .byte N_A4, HOLD, N_A4, HOLD, N_G4, HOLD, HOLD, REST
chord:
  .byte N_B3, HOLD, HOLD, HOLD, HOLD, HOLD, HOLD, HOLD
  .byte N_C4, HOLD, HOLD, HOLD, N_B3, HOLD, HOLD, HOLD
  .byte N_E4, HOLD, HOLD, HOLD, N_D4, HOLD, HOLD, HOLD
  .byte N_C4, HOLD, HOLD, HOLD, N_B3, HOLD, HOLD, HOLD
pluck:
  .byte N_G3, N_B3, N_D4, N_B3, N_G3, N_B3, N_D4, N_B3
  .byte N_C4, N_E4, N_G4, N_E4, N_G3, N_B3, N_D4, N_B3
  .byte N_C4, N_E4, N_G4, N_E4, N_G3, N_B3, N_D4, N_B3
  .byte N_A3, N_C4, N_D4, N_C4, N_G3, N_B3, N_D4, N_G4
bass:
  .byte B_G2, HOLD, B_D3, HOLD, B_G2, HOLD, B_D3, HOLD
  .byte B_C3, HOLD, B_C3, HOLD, B_G2, HOLD, B_D3, HOLD
  .byte B_C3, HOLD, B_C3, HOLD, B_G2, HOLD, B_G2, HOLD
  .byte B_D3, HOLD, B_D3, HOLD, B_G2, HOLD, B_D3, HOLD

; The 5B's tone periods, CPU / (32 x frequency), for equal temperament at
; A4 = 440 Hz: G3, A3, B3, C4, D4, E4, G4, A4, B4, C5, D5, E5.
toneLo:
  .byte 0, 0
  .byte <285, <254, <226, <214, <190, <170, <143, <127, <113, <107, <95, <85
toneHi:
  .byte 0, 0
  .byte >285, >254, >226, >214, >190, >170, >143, >127, >113, >107, >95, >85
; The 2A03 square's, CPU / (16 x frequency) - 1: G2, C3, D3.
bassLo:
  .byte 0, 0, <1140, <854, <761
bassHi:
  .byte 0, 0, >1140, >854, >761
