; A benchmark load, not music: all eight Namco 163 voices sound at once, as
; full Namco 163 scores have them, and each voice's volume is written every
; frame, so that every voice is stopped once a frame by a write of its own
; and cut seven times by the others'.
.include "nsf_header.inc"

ADDRESS_PORT = $F800
DATA_PORT    = $4800
AUTO_INCREMENT = $80
WAVE_LENGTH_32 = $E0    ; register 4: a 32-sample wave, frequency bits 17-16 clear

.segment "HEADER"
  NSF_HEADER 1, 1, $8000, init, play, "Namco 163 Eight Voices", "Brimtone", "Public domain", 16

.segment "ZEROPAGE"
tick: .res 1            ; frames played

.segment "CODE"
init:
  ; 64 bytes of wave RAM, 128 samples; voice k plays the 32 from sample 8k,
  ; so that neighbouring waves overlap.
  lda #AUTO_INCREMENT
  sta ADDRESS_PORT
  ldx #0
@wave:
  txa
  asl
  asl
  eor #$5A
  sta DATA_PORT
  inx
  cpx #64
  bne @wave
  ; Voice k's eight registers from $40 + 8k: its frequency, a 32-sample
  ; wave at sample 8k, volume 15; voice 7's byte also sets eight voices.
  ldx #0
@voice:
  txa
  asl
  asl
  asl
  ora #AUTO_INCREMENT | $40
  sta ADDRESS_PORT
  lda frequencyLow, x
  sta DATA_PORT
  lda #0
  sta DATA_PORT
  lda frequencyMid, x
  sta DATA_PORT
  lda #0
  sta DATA_PORT
  lda #WAVE_LENGTH_32
  sta DATA_PORT
  lda #0
  sta DATA_PORT
  txa
  asl
  asl
  asl
  sta DATA_PORT
  lda #$7F
  sta DATA_PORT
  inx
  cpx #8
  bne @voice
  rts

; Each voice's volume, from 8 to 15 and round again.
play:
  inc tick
  ldx #0
@volume:
  txa
  asl
  asl
  asl
  ora #$47
  sta ADDRESS_PORT
  lda tick
  and #$07
  ora #$08
  cpx #7
  bne @write
  ora #$70              ; voice 7 keeps the count of eight voices
@write:
  sta DATA_PORT
  inx
  cpx #8
  bne @volume
  rts

.segment "RODATA"
; Steps every 350 to 960 cycles: one a few hundred hertz apart.
frequencyLow: .byte $10, $80, $20, $F0, $44, $99, $AB, $3C
frequencyMid: .byte $20, $28, $30, $38, $40, $48, $50, $58
