; A benchmark load shaped like tracker music on the MMC5: its two squares
; as lead with vibrato and arpeggio, over a 2A03 square and triangle, every
; register written every frame.
.include "nsf_header.inc"

VOICES = 4

.segment "HEADER"
  NSF_HEADER 1, 1, $8000, init, play, "Tracker MMC5", "Brimtone", "Public domain", 8

.include "tracker_driver.inc"

.segment "CODE"
init:
  jsr driver_init
  lda #$05
  sta $4015
  lda #$08
  sta $4001
  lda #$03
  sta $5015
  rts

play = driver_play

; X: the voice, Y: the square's register offset from its first register.
write_mmc5_1:
  ldy #0
  beq write_mmc5
write_mmc5_2:
  ldy #4
write_mmc5:
  lda outVolume
  ora #$70              ; duty 1/4, constant volume
  sta $5000, y
  lda outVolume
  beq @done
  lda outLow
  sta $5002, y
  lda outHigh
  cmp lastHigh, x
  beq @done
  sta lastHigh, x
  ora #$08
  sta $5003, y
@done:
  rts

.include "square_writers.inc"

.segment "RODATA"
voiceSongLow:  .byte <lead, <chords, <counter, <bass
voiceSongHigh: .byte >lead, >chords, >counter, >bass
voiceArpeggio: .byte 0, 1, 0, 0
voiceNoteFrames: .byte 5, 1, 5, 7
voiceWriterLow:  .byte <write_mmc5_1, <write_mmc5_2, <write_square1, <write_triangle
voiceWriterHigh: .byte >write_mmc5_1, >write_mmc5_2, >write_square1, >write_triangle

; Notes from 0 = C2; G major.
lead:    .byte 31, 35, 38, 43, 42, 38, 35, REST, 36, 40, 43, 42, 40, 38, 35, REST
chords:  .byte 19, 19, 19, 19, 19, 19, 19, 19, 24, 24, 24, 24, 26, 26, 26, REST
counter: .byte 26, 23, 26, 28, 30, 28, 26, 23, 24, 28, 31, 28, 26, 30, 33, 30
bass:    .byte 19, REST, 19, 26, 24, REST, 24, 31, 26, REST, 26, 33, 19, 19, 26, REST

.include "note_periods.inc"
periodLow = squareLow
periodHigh = squareHigh
