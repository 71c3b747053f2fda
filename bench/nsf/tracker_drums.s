; A benchmark load shaped like 2A03 game music with constant drums: a
; short-period noise hi-hat or snare on every beat and DMC drum samples
; that play most of the time, each restarted before the last one ends,
; under a square lead, a square arpeggio and a triangle bass; every
; register written every frame.
.include "nsf_header.inc"

VOICES = 5

.segment "HEADER"
  NSF_HEADER 1, 1, $8000, init, play, "Tracker Drums", "Brimtone", "Public domain", 0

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

; The note's low bits are the noise period: 0-3 a hi-hat, 4-6 a snare.
; The drums' notes run at DMC rates 13-15, whose sample plays 134-161 ms,
; on every note of eight frames.
.include "noise_dmc_writers.inc"

.segment "RODATA"
voiceSongLow:  .byte <lead, <chords, <bass, <hats, <drums
voiceSongHigh: .byte >lead, >chords, >bass, >hats, >drums
voiceArpeggio: .byte 0, 1, 0, 0, 0
voiceNoteFrames: .byte 7, 15, 7, 3, 7
voiceWriterLow:  .byte <write_square1, <write_square2, <write_triangle, <write_noise, <write_dmc
voiceWriterHigh: .byte >write_square1, >write_square2, >write_triangle, >write_noise, >write_dmc

; Notes from 0 = C2; A minor.
lead:   .byte 33, 36, 40, 38, 36, 35, 33, REST, 40, 43, 41, 40, 38, 36, 35, 36
chords: .byte 21, 21, 17, 17, 19, 19, 16, 16, 21, 21, 17, 17, 19, 19, 16, 16
bass:   .byte 9, 9, 21, 9, 5, 5, 17, 5, 7, 7, 19, 7, 4, 4, 16, 4
hats:   .byte 1, 2, 5, 2, 1, 2, 6, 3, 1, 2, 5, 2, 1, 3, 6, 0
drums:  .byte 14, 15, 13, 15, 14, 15, 13, 14, 14, 15, 13, 15, 14, 13, 15, 14

.include "note_periods.inc"
periodLow = squareLow
periodHigh = squareHigh

.segment "DMC"
DRUM_BYTES = 417
; A kick into a snare's rattle: runs of rising and falling deltas that
; shorten, then scrambled bits.
drum:
.repeat DRUM_BYTES, i
  .if i < 96
    .byte <(($F0 >> (i / 24)) ^ (i * 8 & $0F))
  .else
    .byte <((i * 73) ^ (i * i >> 3) ^ $A5)
  .endif
.endrepeat
