; A benchmark load shaped like tracker music on the 2A03 alone: a square
; lead with vibrato, a square arpeggio, a triangle bass, noise hats and DMC
; drums, every register written every frame.
.include "nsf_header.inc"

VOICES = 5

.segment "HEADER"
  NSF_HEADER 1, 1, $8000, init, play, "Tracker 2A03", "Brimtone", "Public domain", 0

.include "tracker_driver.inc"

.segment "CODE"
init:
  jsr driver_init
  lda #$0F
  sta $4015
  lda #$08
  sta $4001             ; sweeps off
  sta $4005
  rts

play = driver_play

.include "square_writers.inc"

.include "noise_dmc_writers.inc"

.segment "RODATA"
voiceSongLow:  .byte <lead, <chords, <bass, <hats, <drums
voiceSongHigh: .byte >lead, >chords, >bass, >hats, >drums
voiceArpeggio: .byte 0, 1, 0, 0, 0
voiceNoteFrames: .byte 5, 11, 7, 3, 7
voiceWriterLow:  .byte <write_square1, <write_square2, <write_triangle, <write_noise, <write_dmc
voiceWriterHigh: .byte >write_square1, >write_square2, >write_triangle, >write_noise, >write_dmc

; Notes from 0 = C2; C minor.
lead:   .byte 36, 39, 43, 41, 39, REST, 36, 34, 36, 39, 41, 43, 46, 43, 41, REST
chords: .byte 24, 24, 20, 20, 22, 22, 19, 19, 24, 24, 20, 20, 22, 22, 19, REST
bass:   .byte 12, REST, 12, 19, 8, REST, 8, 15, 10, REST, 10, 17, 7, 7, 14, REST
hats:   .byte 3, 3, 2, 3, 3, REST, 2, 3, 3, 3, 2, 3, 3, REST, 2, 2
drums:  .byte 15, REST, 12, REST, 15, 15, 12, REST, 15, REST, 12, REST, 15, 13, 12, 10

.include "note_periods.inc"
periodLow = squareLow
periodHigh = squareHigh

.segment "DMC"
DRUM_BYTES = 81
; A kick: rising, then falling deltas, thinning out.
drum:
.repeat DRUM_BYTES, i
  .byte <(($FF >> (i / 11)) ^ (i * 16 & $F0))
.endrepeat
