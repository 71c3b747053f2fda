; MMC5 demo: a short looping tune in G major. MMC5 square 1 plays the lead,
; square 2 the harmony, the PCM output a noise tick on every off-beat and the
; 2A03 square 1 the bass.
.include "nsf_header.inc"
.include "step_clock.inc"
.include "square_bass.inc"

STEP_FRAMES = 8         ; frames per eighth note
SONG_STEPS  = 32        ; four bars of eight steps; a power of two
HOLD = 0                ; song byte: keep the sounding note
REST = 1                ; song byte: silence the voice
LEAD_FLOOR = 8          ; the lead's volume decays to this and holds
TICK_SAMPLES = 250      ; PCM writes per tick, about 24 cycles apart

; Note numbers index the period tables: C2 is 2, one per semitone.
N_G2 = 9
N_A2 = 11
N_C3 = 14
N_D3 = 16
N_E3 = 18
N_B3 = 25
N_D4 = 28
N_E4 = 30
N_FS4 = 32
N_G4 = 33
N_A4 = 35
N_B4 = 37
N_C5 = 38
N_D5 = 40
N_E5 = 42
N_FS5 = 44
N_G5 = 45

.segment "HEADER"
  NSF_HEADER 1, 1, $8000, init, play, "MMC5 Demo", "Brimtone", "Public domain", 8

.segment "ZEROPAGE"
tick:       .res 1      ; frame within the step
step:       .res 1      ; step of the song
leadVolume: .res 1
noise:      .res 1      ; shift register of the PCM tick

.segment "CODE"
init:
  SQUARE_BASS_INIT $0F
  lda #$03              ; both MMC5 squares on
  sta $5015
  lda #$B0              ; MMC5 square 1 like the bass, volume set per frame
  sta $5000
  lda #$75              ; MMC5 square 2: 25 % duty, halted, constant volume 5
  sta $5004
  lda #$01              ; PCM on, resting at its centre
  sta $5010
  lda #$80
  sta $5011
  lda #$A7
  sta noise
  lda #0
  sta tick
  sta step
  sta leadVolume
  rts

play:
  lda tick
  bne @sound
  jsr StartStep
@sound:
  lda leadVolume
  ora #$B0
  sta $5000
  cmp #$B0 + LEAD_FLOOR + 1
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
  sta $5002
  lda pulseHi, y
  sta $5003
  lda #15
  sta leadVolume

@harmony:
  lda harmony, x
  beq @bass
  cmp #REST
  bne @harmonyNote
  lda #$70
  sta $5004
  bne @bass
@harmonyNote:
  tay
  lda pulseLo, y
  sta $5006
  lda pulseHi, y
  sta $5007
  lda #$75
  sta $5004

@bass:
  lda bass, x
  beq @tick
  cmp #REST
  bne @bassNote
  lda #$B0
  sta $4000
  bne @tick
@bassNote:
  tay
  lda pulseLo, y
  sta $4002
  lda pulseHi, y
  sta $4003             ; length index 0: a nonzero count, held by the halt bit
  lda #$BA              ; volume 10
  sta $4000

@tick:
  txa
  and #1
  beq @done
  ; A burst of noise around the PCM centre, from an 8-bit shift register.
  ldy #TICK_SAMPLES
@sample:
  lda noise
  asl a
  bcc @noFeedback
  eor #$1D
@noFeedback:
  sta noise
  and #$3F
  adc #$60
  sta $5011
  dey
  bne @sample
  lda #$80
  sta $5011
@done:
  rts

.segment "RODATA"
lead:
  .byte N_G4, N_B4, N_D5, N_B4, N_G5, HOLD, N_D5, HOLD
  .byte N_E5, N_D5, N_C5, N_E5, N_D5, HOLD, N_B4, HOLD
  .byte N_A4, N_C5, N_E5, N_C5, N_FS5, HOLD, N_D5, HOLD
  .byte N_G5, N_FS5, N_E5, N_D5, N_G4, HOLD, REST, HOLD
harmony:
  .byte N_D4, HOLD, HOLD, HOLD, N_B4, HOLD, HOLD, HOLD
  .byte N_G4, HOLD, HOLD, HOLD, N_G4, HOLD, HOLD, HOLD
  .byte N_E4, HOLD, HOLD, HOLD, N_FS4, HOLD, HOLD, HOLD
  .byte N_B4, HOLD, HOLD, HOLD, N_D4, HOLD, REST, HOLD
bass:
  .byte N_G2, HOLD, N_D3, HOLD, N_G2, HOLD, N_D3, HOLD
  .byte N_C3, HOLD, N_G2, HOLD, N_C3, HOLD, N_G2, HOLD
  .byte N_A2, HOLD, N_E3, HOLD, N_D3, HOLD, N_A2, HOLD
  .byte N_G2, HOLD, N_D3, HOLD, N_G2, HOLD, N_B3, HOLD

.include "square_periods.inc"
