; A benchmark load shaped like tracker music on the FDS: a wavetable lead
; with vibrato, its modulation unit running at an audible rate for an FM-like
; timbre, a 2A03 square arpeggio and a square bass, every register written
; every frame.
.include "nsf_header.inc"

VOICES = 3

.segment "HEADER"
  NSF_HEADER 1, 1, $8000, init, play, "Tracker FDS", "Brimtone", "Public domain", 4

.include "tracker_driver.inc"

.segment "CODE"
init:
  jsr driver_init
  lda #$03
  sta $4015
  lda #$08
  sta $4001             ; sweeps off
  sta $4005
  lda #$80              ; wave RAM open
  sta $4089
  ldx #63
@wave:
  txa                   ; a falling ramp with its top folded: bright, not harsh
  cmp #48
  bcc @store
  eor #$1F
@store:
  sta $4040, x
  dex
  bpl @wave
  lda #$00
  sta $4089
  lda #$80              ; the modulation table, written while halted
  sta $4087
  ldx #0
@table:
  lda modTable, x
  sta $4088
  inx
  cpx #32
  bne @table
  lda #0
  sta $4085
  lda #$80 | 12         ; modulation gain 12
  sta $4084
  lda #<400             ; a step every 164 cycles
  sta $4086
  lda #>400
  sta $4087
  rts

play = driver_play

; The FDS's own pitches, with the vibrato offset the driver added to the
; square period (of the opposite sense, which makes no matter here).
write_fds:
  lda outVolume
  asl                   ; 0-30 of the gain's 32
  ora #$80
  sta $4080
  ldy outNote
  lda outLow
  sec
  sbc periodLow, y
  clc
  adc fdsLow, y
  sta $4082
  lda fdsHigh, y
  sta $4083
  rts

.include "square_writers.inc"

.segment "RODATA"
voiceSongLow:  .byte <lead, <chords, <bass
voiceSongHigh: .byte >lead, >chords, >bass
voiceArpeggio: .byte 0, 1, 0
voiceNoteFrames: .byte 5, 11, 7
voiceWriterLow:  .byte <write_fds, <write_square2, <write_square1
voiceWriterHigh: .byte >write_fds, >write_square2, >write_square1

; +1 up a quarter of the table, -1 down half of it, +1 up the last quarter.
modTable:
  .byte 1, 1, 1, 1, 1, 1, 1, 1, 7, 7, 7, 7, 7, 7, 7, 7
  .byte 7, 7, 7, 7, 7, 7, 7, 7, 1, 1, 1, 1, 1, 1, 1, 1

; Notes from 0 = C2; A minor.
lead:   .byte 33, 36, 40, 38, 36, 35, 33, REST, 40, 43, 41, 40, 38, 36, 35, REST
chords: .byte 21, 21, 17, 17, 19, 19, 16, 16, 21, 21, 17, 17, 19, 19, 16, REST
bass:   .byte 9, REST, 9, 16, 5, REST, 5, 12, 7, REST, 7, 14, 4, 4, 11, REST

.include "note_periods.inc"
periodLow = squareLow
periodHigh = squareHigh
.include "fds_periods.inc"
