; An NSF2 program whose second INIT waits in loops of its own for the timer
; IRQs, which come every 1500 cycles; every fourth one sets a flag that the
; loop reads, and the program then steps square 1's period. PLAY, by NMI,
; counts its calls. The track picks the loop:
;   1  LDA flag; BEQ                       reads RAM alone
;   2  LDX #2; LDA table,X; ORA flag; BEQ  an indexed read of ROM too
;   3  STA $4003 in the loop               a sound register store each pass
;   4  LDA $4015 in the loop               a status read each pass
;   5  JMP to itself                       the IRQ steps the period itself
;   6  INC spins in the loop               a RAM count each pass
.include "square_tone.inc"

TIMER_RELOAD = 1499

.include "nsf2_header.inc"

.segment "HEADER"
  NSF2_HEADER 6, "Wait loop", $30  ; IRQs, a non-returning INIT, PLAY by NMI

.segment "ZEROPAGE"
flag:  .res 1
ticks: .res 1
steps: .res 1
plays: .res 1
track: .res 1
spins: .res 1

.segment "CODE"
init:
  cpy #$81
  beq second
  sta track
  lda #<irq
  sta $FFFE
  lda #>irq
  sta $FFFF
  lda #$01
  sta $4015           ; square 1 on
  SQUARE1_TONE
  lda #<TIMER_RELOAD
  sta $401B
  lda #>TIMER_RELOAD
  sta $401C
  lda #$01
  sta $401D           ; the timer runs
  rts

second:
  cli
  ldx track
  beq wait_ram
  dex
  beq wait_rom
  dex
  beq wait_store
  dex
  beq wait_status
  dex
  beq wait_self
wait_count:
  inc spins
  lda flag
  beq wait_count
  jsr step
  jmp wait_count

wait_self:
  jmp wait_self

wait_ram:
  lda flag
  beq wait_ram
  jsr step
  jmp wait_ram

wait_rom:
  ldx #2
  lda table,x
  ora flag
  beq wait_rom
  jsr step
  jmp wait_rom

wait_store:
  lda #$01
  sta $4003
  lda flag
  beq wait_store
  jsr step
  jmp wait_store

wait_status:
  lda $4015
  lda flag
  beq wait_status
  jsr step
  jmp wait_status

; Clears the flag and moves square 1 to the next period.
step:
  lda #0
  sta flag
  inc steps
  lda steps
  and #$3F
  ora #$40
  sta $4002
  rts

irq:
  pha
  lda $401D           ; acknowledged
  inc ticks
  lda ticks
  and #3
  bne done
  lda track
  cmp #4
  beq self
  inc flag
  bne done
self:
  jsr step
done:
  pla
  rti

play:
  inc plays
  rts

table:
  .byte $00, $00, $00, $00
