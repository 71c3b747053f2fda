; FDS demo: the round Frere Jacques in C major on the FDS wavetable voice,
; each note struck at full volume and let decay by the volume envelope, over
; a 2A03 square bass. As an FDS tune may, it loads at $6000 and keeps its
; variables in the FDS's RAM at $9000.
.include "nsf_header.inc"
.include "step_clock.inc"
.include "square_bass.inc"

STEP_FRAMES = 8         ; frames per eighth note
SONG_STEPS  = 32        ; four bars of eight steps; a power of two
HOLD = 0                ; song byte: keep the sounding note
REST = 1                ; song byte: silence the voice
DECAY = $10             ; envelope speed of the lead's decay: a step a frame

; FDS registers.
WAVE_RAM    = $4040
VOLUME      = $4080     ; envelope: bit 7 off (gain = bits 5-0), bit 6 up
PITCH_LO    = $4082
PITCH_HI    = $4083     ; bit 7 halts the wave
SWEEP       = $4084
MOD_HI      = $4087     ; bit 7 halts the modulation table
MASTER      = $4089     ; bit 7 opens the wave RAM, bits 1-0 master volume

; Lead notes index fdsLo/fdsHi, bass notes squareLo/squareHi, from 2.
L_C5 = 2
L_D5 = 3
L_E5 = 4
L_F5 = 5
L_G5 = 6
B_G2 = 2
B_C3 = 3
B_D3 = 4

.segment "HEADER"
  NSF_HEADER 1, 1, $6000, init, play, "FDS Demo", "Brimtone", "Public domain", 4

.segment "BSS"
tick: .res 1            ; frame within the step
step: .res 1            ; step of the song

.segment "CODE"
init:
  SQUARE_BASS_INIT $0F
  ; The wave is written while the wave RAM is open; the output holds meanwhile.
  lda #$80
  sta MASTER
  ldx #0
@wave:
  lda wave, x
  sta WAVE_RAM, x
  inx
  cpx #64
  bne @wave
  lda #$00              ; wave RAM closed, full master volume
  sta MASTER
  lda #$80
  sta MOD_HI            ; no modulation
  sta SWEEP             ; modulation gain 0
  sta VOLUME            ; silent until the first note
  sta PITCH_HI          ; wave halted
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

; Starts the notes of the current step on both voices.
StartStep:
  ldx step
  lda lead, x
  beq @bass
  cmp #REST
  bne @leadNote
  lda #$80              ; gain 0
  sta VOLUME
  bne @bass
@leadNote:
  tay
  lda fdsLo, y
  sta PITCH_LO
  lda fdsHi, y
  sta PITCH_HI          ; also lets a halted wave run
  lda #$A0              ; struck at gain 32 ...
  sta VOLUME
  lda #DECAY            ; ... then decaying
  sta VOLUME

@bass:
  SQUARE_BASS squareLo, squareHi

.segment "RODATA"
lead:
  .byte L_C5, HOLD, L_D5, HOLD, L_E5, HOLD, L_C5, HOLD
  .byte L_C5, HOLD, L_D5, HOLD, L_E5, HOLD, L_C5, HOLD
  .byte L_E5, HOLD, L_F5, HOLD, L_G5, HOLD, HOLD, HOLD
  .byte L_E5, HOLD, L_F5, HOLD, L_G5, HOLD, HOLD, REST
bass:
  .byte B_C3, HOLD, B_G2, HOLD, B_C3, HOLD, B_G2, HOLD
  .byte B_C3, HOLD, B_G2, HOLD, B_C3, HOLD, B_G2, HOLD
  .byte B_C3, HOLD, B_D3, HOLD, B_G2, HOLD, B_D3, HOLD
  .byte B_C3, HOLD, B_D3, HOLD, B_G2, HOLD, HOLD, HOLD

; FDS pitches for C5, D5, E5, F5, G5: p = f x 2^22 / CPU clock.
fdsLo:
  .byte 0, 0, <1226, <1376, <1545, <1637, <1837
fdsHi:
  .byte 0, 0, >1226, >1376, >1545, >1637, >1837
; Square periods for G2, C3, D3: CPU clock / (16 f) - 1.
squareLo:
  .byte 0, 0, <1140, <854, <761
squareHi:
  .byte 0, 0, >1140, >854, >761

; One cycle of a sine with a little of its second and third harmonics.
wave:
  .byte 37, 42, 48, 52, 56, 59, 62, 63, 63, 62, 61, 60, 57, 55, 53, 51
  .byte 49, 48, 47, 46, 46, 46, 46, 46, 47, 47, 46, 46, 45, 43, 41, 39
  .byte 37, 34, 31, 29, 26, 24, 22, 20, 18, 16, 15, 14, 12, 11, 10, 8
  .byte 7, 5, 3, 2, 1, 0, 0, 0, 2, 4, 7, 10, 15, 20, 25, 31
