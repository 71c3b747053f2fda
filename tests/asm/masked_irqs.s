; An NSF2 program that keeps its timer IRQs waiting while I is set: the
; timer fires every 700 cycles, and the second INIT loops setting I, waiting
; about 1300 cycles and clearing I again, so that a pending IRQ is taken at
; the instruction after the one that cleared I. The handler marks each
; entry with a store to $4002, and acknowledges only every other time, so
; that half its RTIs return with the line still held. The track picks how
; the loop clears I:
;   1  CLI
;   2  PLP of the flags pushed before SEI
;   3  none: it stays clear, and the handler's own RTIs let the IRQs in
;   4  CLI, with a DMC sample playing that raises its own IRQ as it ends,
;      which the handler restarts
TIMER_RELOAD = 699

.include "nsf2_header.inc"

.segment "HEADER"
  NSF2_HEADER 4, "Masked IRQs", $30  ; IRQs, a non-returning INIT, PLAY by NMI

.segment "ZEROPAGE"
entries: .res 1
rounds:  .res 1
plays:   .res 1
track:   .res 1

.segment "CODE"
init:
  cpy #$81
  beq second
  sta track
  lda #<irq
  sta $FFFE
  lda #>irq
  sta $FFFF
  lda #<TIMER_RELOAD
  sta $401B
  lda #>TIMER_RELOAD
  sta $401C
  lda #$01
  sta $401D           ; the timer runs
  lda track
  cmp #3
  bne :+
  lda #$8F            ; IRQ, no loop, the fastest rate
  sta $4010
  lda #<((sample - $C000) / 64)
  sta $4012
  lda #1              ; 17 bytes
  sta $4013
  lda #$10
  sta $4015           ; the DMC starts
: rts

second:
  cli
  lda track
  beq with_cli
  cmp #3
  beq with_cli
  cmp #1
  beq with_plp
held:
  inc rounds
  jsr delay
  jmp held

with_cli:
  sei
  jsr delay
  cli
  inc rounds
  jmp with_cli

with_plp:
  php
  sei
  jsr delay
  plp
  inc rounds
  jmp with_plp

; About 1300 cycles.
delay:
  ldx #255
: dex
  bne :-
  rts

irq:
  pha
  lda track
  cmp #3
  bne :+
  lda #$10
  sta $4015           ; the DMC's flag cleared, its sample started again
: inc entries
  lda entries
  sta $4002           ; marks the entry's cycle
  lsr a
  bcc :+
  lda $401D           ; acknowledged every other entry
: pla
  rti

play:
  inc plays
  rts

.segment "DMC"
sample:
  .res 17, $55
