; A benchmark load shaped like tracker music on all eight Namco 163 voices.
.include "nsf_header.inc"

N163_VOICES = 8

.segment "HEADER"
  NSF_HEADER 1, 1, $8000, init, play, "Tracker Namco 163 x8", "Brimtone", "Public domain", 16

.include "tracker_n163.inc"

.segment "RODATA"
voiceSongLow:  .byte <lead, <chords, <line, <pad, <lead, <line, <pad, <chords, <bass
voiceSongHigh: .byte >lead, >chords, >line, >pad, >lead, >line, >pad, >chords, >bass
voiceArpeggio: .byte 0, 1, 0, 0, 0, 0, 0, 1, 0
voiceNoteFrames: .byte 5, 1, 3, 11, 7, 5, 9, 3, 7
voiceWriterLow:  .byte <write_n163, <write_n163, <write_n163, <write_n163, <write_n163, <write_n163, <write_n163, <write_n163, <write_bass
voiceWriterHigh: .byte >write_n163, >write_n163, >write_n163, >write_n163, >write_n163, >write_n163, >write_n163, >write_n163, >write_bass

; Notes from 0 = C2; D minor.
lead:   .byte 26, 29, 33, 31, 29, 28, 26, REST, 33, 36, 34, 33, 31, 29, 28, REST
chords: .byte 14, 14, 14, 14, 10, 10, 10, 10, 12, 12, 12, 12, 9, 9, 9, REST
line:   .byte 21, 24, 26, 24, 22, 21, 19, 21, 24, 22, 21, 19, 17, 19, 21, 24
pad:    .byte 17, 17, 14, 14, 15, 15, 12, 12, 17, 17, 14, 14, 15, 15, 12, REST
bass:   .byte 2, REST, 2, 9, 10, REST, 10, 5, 0, REST, 0, 7, 9, 9, 4, REST

.include "n163_frequencies_8.inc"
.include "note_periods.inc"
