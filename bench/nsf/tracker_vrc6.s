; A benchmark load shaped like tracker music on the VRC6: a pulse lead with
; vibrato, a pulse arpeggio, a busy sawtooth line and a 2A03 square bass,
; every register written every frame.
.include "nsf_header.inc"

VOICES = 4

.segment "HEADER"
  NSF_HEADER 1, 1, $8000, init, play, "Tracker VRC6", "Brimtone", "Public domain", 1

.include "tracker_driver.inc"

.segment "CODE"
init:
  jsr driver_init
  lda #$01
  sta $4015
  lda #$08
  sta $4001
  lda #0
  sta $9003             ; no halt, normal frequency
  rts

play = driver_play

write_pulse1:
  lda outVolume
  ora #$30              ; duty 4/16
  sta $9000
  lda outLow
  sta $9001
  lda outHigh
  ora #$80
  sta $9002
  rts

write_pulse2:
  lda outVolume
  ora #$70              ; duty 8/16
  sta $A000
  lda outLow
  sta $A001
  lda outHigh
  ora #$80
  sta $A002
  rts

; The sawtooth's own periods, with the same vibrato offset.
write_saw:
  lda outVolume
  sta $B000             ; accumulator rate: the volume
  beq @done
  ldy outNote
  lda outLow
  sec
  sbc periodLow, y      ; the vibrato offset the driver added
  clc
  adc sawLow, y
  sta $B001
  lda sawHigh, y
  ora #$80
  sta $B002
@done:
  rts

.include "square_writers.inc"

.segment "RODATA"
voiceSongLow:  .byte <lead, <chords, <line, <bass
voiceSongHigh: .byte >lead, >chords, >line, >bass
voiceArpeggio: .byte 0, 1, 0, 0
voiceNoteFrames: .byte 5, 11, 2, 7
voiceWriterLow:  .byte <write_pulse1, <write_pulse2, <write_saw, <write_square1
voiceWriterHigh: .byte >write_pulse1, >write_pulse2, >write_saw, >write_square1

; Notes from 0 = C2; A minor.
lead:   .byte 33, 36, 40, 38, 36, 35, 33, REST, 40, 43, 41, 40, 38, 36, 35, REST
chords: .byte 21, 21, 17, 17, 19, 19, 16, 16, 21, 21, 17, 17, 19, 19, 16, REST
line:   .byte 21, 24, 28, 24, 29, 28, 24, 21, 19, 23, 26, 23, 28, 26, 23, 19
bass:   .byte 9, REST, 9, 16, 5, REST, 5, 12, 7, REST, 7, 14, 4, 4, 11, REST

.include "note_periods.inc"
periodLow = squareLow
periodHigh = squareHigh
.include "saw_periods.inc"
