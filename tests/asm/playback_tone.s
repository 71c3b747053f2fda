; Playback fixture: square 1 sounds from INIT on, and every PLAY call steps
; its pitch and volume, so each frame holds sound and no two neighbouring
; frames are alike. Track 2 starts higher than track 1.
.include "nsf_header.inc"

.segment "HEADER"
  NSF_HEADER 2, 1, $8000, init, play, "Playback tone", "Brimtone", "Public domain", 0

.segment "ZEROPAGE"
step: .res 1

.segment "CODE"
init:                 ; A = track, from 0
  asl a
  asl a
  asl a
  asl a
  asl a
  sta step
  lda #$01
  sta $4015           ; square 1 on
  lda #$00
  sta $4001           ; no sweep
  jsr tone
  rts

play:
  inc step
  jsr tone
  rts

; Volume 8-15 and period $100-$1FF, both from step.
tone:
  lda step
  and #$07
  ora #$B8            ; duty 2, halted length, constant volume
  sta $4000
  lda step
  sta $4002
  lda #$01
  sta $4003
  rts
