; Namco 163 demo: a short looping tune in D minor on two wavetable voices.
; Voice 7 plays the lead with a bright wave, voice 6 the harmony with a sine,
; and the 2A03 square 1 the bass.
.include "nsf_header.inc"
.include "step_clock.inc"
.include "square_bass.inc"

STEP_FRAMES = 8         ; frames per eighth note
SONG_STEPS  = 32        ; four bars of eight steps; a power of two
HOLD = 0                ; song byte: keep the sounding note
REST = 1                ; song byte: silence the voice
LEAD_FLOOR = 9          ; the lead's volume decays to this and holds
HARMONY_VOLUME = 7
VOICES = 2              ; voices 6 and 7; the frequency table assumes this count

ADDRESS_PORT = $F800
DATA_PORT    = $4800
AUTO_INCREMENT = $80
LEAD  = $78             ; voice 7's registers
HARMONY = $70           ; voice 6's registers
WAVE_LENGTH_32 = $E0    ; register 4: a 32-sample wave, frequency bits 17-16 clear

; Note numbers index the frequency tables: C2 is 2, one per semitone.
N_E2 = 6
N_F2 = 7
N_G2 = 9
N_A2 = 11
N_AS2 = 12
N_C3 = 14
N_CS3 = 15
N_D3 = 16
N_D4 = 28
N_E4 = 30
N_F4 = 31
N_G4 = 33
N_A4 = 35
N_C5 = 38
N_CS5 = 39
N_D5 = 40
N_E5 = 42
N_F5 = 43
N_G5 = 45
N_A5 = 47
N_AS5 = 48
N_C6 = 50
N_D6 = 52

.segment "HEADER"
  NSF_HEADER 1, 1, $8000, init, play, "Namco 163 Demo", "Brimtone", "Public domain", 16

.segment "ZEROPAGE"
tick:       .res 1      ; frame within the step
step:       .res 1      ; step of the song
leadVolume: .res 1

; Writes A into chip register or RAM byte reg.
.macro POKE reg
  ldy #reg
  sty ADDRESS_PORT
  sta DATA_PORT
.endmacro

.segment "CODE"
init:
  SQUARE_BASS_INIT $0F

  ; Both waves, 32 bytes from RAM address 0 on.
  lda #AUTO_INCREMENT
  sta ADDRESS_PORT
  ldx #0
@wave:
  lda waves, x
  sta DATA_PORT
  inx
  cpx #32
  bne @wave

  lda #$00              ; lead wave at sample 0
  POKE LEAD + 6
  lda #$20              ; harmony wave at sample 32, byte 16
  POKE HARMONY + 6
  lda #0
  POKE LEAD + 0
  POKE LEAD + 2
  POKE HARMONY + 0
  POKE HARMONY + 2
  POKE HARMONY + 7
  lda #WAVE_LENGTH_32
  POKE LEAD + 4
  POKE HARMONY + 4
  lda #(VOICES - 1) << 4
  POKE LEAD + 7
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
  ora #(VOICES - 1) << 4
  POKE LEAD + 7
  lda leadVolume
  cmp #LEAD_FLOOR + 1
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
  tax
  lda freqLo, x
  POKE LEAD + 0
  lda freqMid, x
  POKE LEAD + 2
  lda freqHi, x
  ora #WAVE_LENGTH_32
  POKE LEAD + 4
  ldx step
  lda #15
  sta leadVolume

@harmony:
  lda harmony, x
  beq @bass
  cmp #REST
  bne @harmonyNote
  lda #0
  POKE HARMONY + 7
  jmp @bass
@harmonyNote:
  tax
  lda freqLo, x
  POKE HARMONY + 0
  lda freqMid, x
  POKE HARMONY + 2
  lda freqHi, x
  ora #WAVE_LENGTH_32
  POKE HARMONY + 4
  lda #HARMONY_VOLUME
  POKE HARMONY + 7
  ldx step

@bass:
  lda bass, x
  beq @done
  cmp #REST
  bne @bassNote
  lda #$B0
  sta $4000
  rts
@bassNote:
  tax
  lda pulseLo, x
  sta $4002
  lda pulseHi, x
  sta $4003             ; length index 0: a nonzero count, held by the halt bit
  lda #$BA              ; volume 10
  sta $4000
@done:
  rts

.segment "RODATA"
; 4-bit samples, two per byte, the earlier one in the low nibble.
waves:
  .byte $CA, $ED, $EE, $DE, $DD, $EE, $EE, $CD, $35, $12, $11, $21, $22, $11, $11, $32
  .byte $98, $CA, $ED, $FE, $FF, $EE, $CD, $9A, $68, $35, $12, $01, $00, $11, $32, $65

lead:
  .byte N_D5, N_F5, N_A5, N_F5, N_D6, HOLD, N_A5, HOLD
  .byte N_AS5, N_A5, N_G5, N_F5, N_G5, HOLD, N_D5, HOLD
  .byte N_E5, N_G5, N_C6, N_G5, N_E5, HOLD, N_C5, HOLD
  .byte N_CS5, N_E5, N_A5, N_G5, N_F5, N_E5, N_D5, HOLD
harmony:
  .byte N_F4, HOLD, HOLD, HOLD, N_A4, HOLD, HOLD, HOLD
  .byte N_D4, HOLD, HOLD, HOLD, N_F4, HOLD, HOLD, HOLD
  .byte N_E4, HOLD, HOLD, HOLD, N_G4, HOLD, HOLD, HOLD
  .byte N_E4, HOLD, HOLD, HOLD, N_F4, HOLD, HOLD, HOLD
bass:
  .byte N_D3, HOLD, N_A2, HOLD, N_D3, HOLD, N_A2, HOLD
  .byte N_AS2, HOLD, N_F2, HOLD, N_AS2, HOLD, N_F2, HOLD
  .byte N_C3, HOLD, N_G2, HOLD, N_C3, HOLD, N_G2, HOLD
  .byte N_A2, HOLD, N_E2, HOLD, N_A2, HOLD, N_CS3, HOLD

; Equal temperament at A4 = 440 Hz, C2 to C7. A voice with a 32-sample wave
; plays frequency * clock / (15 * 65536 * VOICES * 32) Hz.
freqLo:
  .byte 0, 0
  .byte $FB, $84, $15, $AE, $51, $FD, $B4, $75, $42, $1B, $01, $F4
  .byte $F6, $08, $29, $5C, $A2, $FA, $67, $EA, $83, $35, $01, $E9
  .byte $ED, $10, $53, $B9, $43, $F4, $CE, $D4, $07, $6B, $03, $D1
  .byte $D9, $1F, $A6, $72, $86, $E8, $9C, $A7, $0E, $D6, $05, $A2
  .byte $B3, $3E, $4C, $E3, $0D, $D1, $39, $4E, $1C, $AC, $0B, $44
  .byte $66
freqMid:
  .byte 0, 0
  .byte $08, $09, $0A, $0A, $0B, $0B, $0C, $0D, $0E, $0F, $10, $10
  .byte $11, $13, $14, $15, $16, $17, $19, $1A, $1C, $1E, $20, $21
  .byte $23, $26, $28, $2A, $2D, $2F, $32, $35, $39, $3C, $40, $43
  .byte $47, $4C, $50, $55, $5A, $5F, $65, $6B, $72, $78, $80, $87
  .byte $8F, $98, $A1, $AA, $B5, $BF, $CB, $D7, $E4, $F1, $00, $0F
  .byte $1F
freqHi:
  .byte 0, 0
  .byte $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00
  .byte $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00
  .byte $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00
  .byte $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $00
  .byte $00, $00, $00, $00, $00, $00, $00, $00, $00, $00, $01, $01
  .byte $01

.include "square_periods.inc"
