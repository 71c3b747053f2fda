; Every expansion chip at once (expansion byte $3F): INIT starts one steady
; tone on the 2A03's square 1 and on one voice of each chip, each at about
; half its loudest so that the mix never clips. The 5B's data port $E000 is
; the VRC7's control register as well; its writes here, one of them with
; bit 6 set (the VRC7's silence), must reach the 5B alone. PLAY does nothing.
.include "nsf_header.inc"
.include "square_tone.inc"

.segment "HEADER"
  NSF_HEADER 1, 1, $8000, init, play, "All chips", "Brimtone", "Public domain", $3F

.segment "CODE"
init:
  lda #$01
  sta $4015
  SQUARE1_TONE

  ; VRC6 pulse 1: duty 7, volume 8, period $1FF.
  lda #$78
  sta $9000
  lda #$FF
  sta $9001
  lda #$81
  sta $9002

  ; VRC7 channel 1: instrument 1 at attenuation 6, keyed on in block 4.
  ldx #$10
  lda #$AC
  jsr vrc7
  ldx #$30
  lda #$16
  jsr vrc7
  ldx #$20
  lda #$18
  jsr vrc7

  ; FDS: a square wave of 32 steps high and 32 low, gain 16, pitch $400.
  lda #$80
  sta $4089           ; wave RAM writable
  ldx #$00
@wave:
  txa
  and #$20
  beq @low
  lda #$3F
@low:
  sta $4040,x
  inx
  cpx #$40
  bne @wave
  lda #$00
  sta $4089           ; full master volume, wave RAM played
  lda #$80
  sta $4087           ; no modulation
  lda #$90
  sta $4080           ; envelope off, gain 16
  lda #$00
  sta $4082
  lda #$04
  sta $4083

  ; MMC5 square 1: duty 2, halted length, constant volume 8.
  lda #$01
  sta $5015
  lda #$B8
  sta $5000
  lda #$C0
  sta $5002
  lda #$00
  sta $5003

  ; Namco 163 voice 8 alone: a 16-step square at $00, volume 8.
  lda #$80
  sta $F800           ; address 0, counting up
  ldx #$00
@n163wave:
  lda n163Wave,x
  sta $4800
  inx
  cpx #$08
  bne @n163wave
  lda #$F8
  sta $F800           ; voice 8's registers, counting up
  ldx #$00
@n163regs:
  lda n163Voice,x
  sta $4800
  inx
  cpx #$08
  bne @n163regs

  ; 5B channel A: tone alone, period $0FE, volume 10.
  ldx #$07
  lda #$7E            ; bit 6 set: on the VRC7 this would silence it
  jsr s5b
  ldx #$00
  lda #$FE
  jsr s5b
  ldx #$01
  lda #$00
  jsr s5b
  ldx #$08
  lda #$0A
  jsr s5b
  rts

play:
  rts

; VRC7 register X := A, with the waits the chip wants.
vrc7:
  stx $9010
  nop
  nop
  nop
  sta $9030
  ldx #$08
@wait:
  dex
  bne @wait
  rts

; 5B register X := A.
s5b:
  stx $C000
  sta $E000
  rts

.segment "RODATA"
n163Wave:
  .byte $FF, $FF, $FF, $FF, $00, $00, $00, $00
; Frequency $1000, length 16, wave at 0, one voice at volume 8.
n163Voice:
  .byte $00, $00, $10, $00, $10, $00, $00, $08
