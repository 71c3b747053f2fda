; A benchmark load shaped like eight-voice Namco 163 music with long waves:
; four voices play a 128-sample wave and four a 64-sample one, out of the 128
; samples of wave RAM that eight voices leave, and every voice's volume moves
; every frame (a tremolo over the envelope) besides its three frequency
; bytes. A long wave plays its table note two octaves (128 samples) or one
; (64) below.
.include "nsf_header.inc"

VOICES = 8
ADDRESS_PORT = $F800
DATA_PORT    = $4800
AUTO_INCREMENT = $80

.segment "HEADER"
  NSF_HEADER 1, 1, $8000, init, play, "Namco 163 Long Waves", "Brimtone", "Public domain", 16

.include "tracker_driver.inc"

.segment "ZEROPAGE"
base:   .res 1          ; the voice's first register
volume: .res 1

.segment "CODE"
init:
  jsr driver_init
  lda #AUTO_INCREMENT
  sta ADDRESS_PORT
  ldx #0
@wave:
  lda wave, x
  sta DATA_PORT
  inx
  cpx #64
  bne @wave
  rts

play = driver_play

; X: the driver's voice and the Namco 163 voice.
write_voice_n163:
  txa
  asl
  asl
  asl
  ora #$40
  sta base
  lda outVolume
  beq @volume
  lda base
  sta ADDRESS_PORT
  lda outLow
  sta DATA_PORT
  lda base
  ora #2
  sta ADDRESS_PORT
  lda outHigh
  sta DATA_PORT
  lda base
  ora #4
  sta ADDRESS_PORT
  ldy outNote
  lda periodTop, y
  ora voiceLength, x
  sta DATA_PORT
  lda outNewNote
  beq @volume
  lda base
  ora #6
  sta ADDRESS_PORT
  lda voiceStart, x
  sta DATA_PORT
@volume:
  lda base
  ora #7
  sta ADDRESS_PORT
  lda outVolume
  beq @write
  ; Half the envelope, clear of clipping, one step lower every other frame,
  ; the voices out of step.
  lsr
  sta volume
  txa
  eor tick
  lsr
  lda volume
  sbc #0
@write:
  cpx #VOICES - 1
  bne @store
  ora #(VOICES - 1) << 4  ; voice 7 also holds the count of voices
@store:
  sta DATA_PORT
  rts

.segment "RODATA"
voiceSongLow:  .byte <lead, <pad, <line, <bass, <chords, <echo, <line, <chords
voiceSongHigh: .byte >lead, >pad, >line, >bass, >chords, >echo, >line, >chords
voiceArpeggio: .byte 0, 0, 0, 0, 1, 0, 0, 1
voiceNoteFrames: .byte 7, 15, 5, 11, 3, 7, 9, 5
voiceWriterLow:  .repeat VOICES
                   .byte <write_voice_n163
                 .endrepeat
voiceWriterHigh: .repeat VOICES
                   .byte >write_voice_n163
                 .endrepeat
; Register 4's length bits: 128 samples for voices 0-3, 64 for 4-7; the
; 64-sample waves are the two halves of the long one.
voiceLength: .byte $80, $80, $80, $80, $C0, $C0, $C0, $C0
voiceStart:  .byte 0, 0, 0, 0, 0, 64, 0, 64

; Table notes from 0 = C2; G minor. Voices 0-3 sound two octaves below,
; voices 4-7 one octave below.
lead:   .byte 43, 46, 50, 48, 46, 45, 43, REST, 50, 48, 46, 45, 43, 41, 43, 46
pad:    .byte 31, 31, 27, 27, 29, 29, 26, 26, 31, 31, 27, 27, 29, 29, 26, 26
line:   .byte 38, 41, 43, 41, 39, 38, 36, 38, 41, 39, 38, 36, 34, 36, 38, 41
bass:   .byte 19, 19, 15, 15, 17, 17, 14, 14, 19, 19, 15, 15, 17, 17, 14, REST
chords: .byte 31, 31, 31, 31, 27, 27, 27, 27, 29, 29, 29, 29, 26, 26, 26, 26
echo:   .byte 38, 41, 45, 43, 41, 40, 38, REST, 45, 43, 41, 40, 38, 36, 38, 41

; One 128-sample wave, two samples a byte, low nibble first: the even
; samples a triangle, the odd ones scrambled, rich in harmonics.
wave:
.repeat 64, i
  .byte <(((i & 15) ^ (((i >> 4) & 1) * 15)) | ((((i * 37) >> 2) & 15) << 4))
.endrepeat

.include "n163_frequencies_8.inc"
