; Brimtone's demo: three short original tunes for the five 2A03 voices, as a
; bank-switched NSF. Each song lives in its own 4 KB bank at $9000; INIT maps
; the chosen one by writing $5FF9. The DMC plays a kick drum sample that is
; generated below at assembly time.
;
; Songs are lists of orders; an order names one pattern for each voice
; (square 1, square 2, triangle, noise, DMC). A pattern is one header byte
; (the instrument) and 16 rows of one byte each, played one row every
; `tempo` frames. A row holds HOLD (__), REST (RS) or a note or drum number.

; ---------------------------------------------------------------- header
.segment "HEADER"
  .byte "NESM", $1A, 1
  .byte 3, 1                    ; three songs, starting with the first
  .word $8000, init, play
  .byte "Brimtone Demo"
  .res 32 - .strlen("Brimtone Demo"), 0
  .byte "Brimtone"
  .res 32 - .strlen("Brimtone"), 0
  .byte "Public domain"
  .res 32 - .strlen("Public domain"), 0
  .word 16639                   ; NTSC play period in microseconds
  .byte 0, 1, 0, 0, 4, 0, 0, 0  ; banks: driver, first song, sample at $C000
  .word 19997                   ; PAL play period
  .byte 0                       ; NTSC
  .byte 0                       ; no expansion chip
  .byte 0, 0, 0, 0

; ---------------------------------------------------------------- constants
SONG_HEADER = $9000             ; where every song bank begins
SONG_BANK_REGISTER = $5FF9      ; selects the bank seen at $9000
SONG_COUNT = 3
ROWS = 16

; Row bytes.
__ = 0                          ; hold: nothing new on this row
RS = 1                          ; rest: silence the voice
NOTE_BASE = 2
.enum                           ; notes, NOTE_BASE + semitones above C2
  C2 = NOTE_BASE
  Cs2
  D2
  Ds2
  E2
  F2
  Fs2
  G2
  Gs2
  A2
  As2
  B2
  C3
  Cs3
  D3
  Ds3
  E3
  F3
  Fs3
  G3
  Gs3
  A3
  As3
  B3
  C4
  Cs4
  D4
  Ds4
  E4
  F4
  Fs4
  G4
  Gs4
  A4
  As4
  B4
  C5
  Cs5
  D5
  Ds5
  E5
  F5
  Fs5
  G5
  Gs5
  A5
  As5
  B5
  C6
  Cs6
  D6
  Ds6
  E6
  F6
  Fs6
  G6
  Gs6
  A6
  As6
  B6
.endenum
; The triangle sounds an octave below the written note.

; Drums on the noise voice (see the drum tables).
HH = 2                          ; closed hat
OH = 3                          ; open hat
SN = 4                          ; snare
CR = 5                          ; crash
TK = 6                          ; soft tick
RM = 7                          ; rim

; DMC hits: the kick sample at three playback rates.
KK = 2                          ; kick
TL = 3                          ; low tom
TH = 4                          ; high tom

; Square instruments (see the instrument tables).
LEAD = 0
PLUCK = 1
PAD = 2
ZAP = 3
RISE = 4
ECHO = 5
FLUTE = 6
BELL = 7

; Triangle header bytes: the $4008 value a note starts with.
LEGATO = $FF                    ; sounds until the next row that changes it
STAC_SHORT = $10                ; linear counter runs out after 16 quarter frames
STAC = $20
STAC_LONG = $50

; ---------------------------------------------------------------- variables
.segment "ZEROPAGE"
tempo:        .res 1
row_timer:    .res 1
row_index:    .res 1
order_index:  .res 1
order_count:  .res 1
order_ptr:    .res 2
pattern_table: .res 2
pattern_ptr:  .res 10           ; one pointer per voice, at its first row
header:       .res 10           ; header byte per voice, same stride
square_env:   .res 5            ; $4000/$4004 values, indexed by register offset
square_sweep: .res 5            ; $4001/$4005 values
tri_control:  .res 1
order_offset: .res 1

; ---------------------------------------------------------------- driver
.segment "CODE"

; A = song number from 0.
init:
  cmp #SONG_COUNT
  bcc :+
  lda #0
: tax
  inx
  stx SONG_BANK_REGISTER        ; songs are in banks 1-3
  lda #$0F
  sta $4015                     ; squares, triangle and noise on; DMC off
  lda #$00
  sta $4011
  lda #$08                      ; sweeps off; the negate bit keeps low notes audible
  sta $4001
  sta $4005
  lda #$30
  sta $4000
  sta $4004
  sta $400C
  lda #$80
  sta $4008
  lda SONG_HEADER
  sta tempo
  lda SONG_HEADER + 1
  sta order_count
  lda SONG_HEADER + 2
  sta order_ptr
  lda SONG_HEADER + 3
  sta order_ptr + 1
  lda SONG_HEADER + 4
  sta pattern_table
  lda SONG_HEADER + 5
  sta pattern_table + 1
  lda #0
  sta order_index
  jsr load_order
  lda #1
  sta row_timer                 ; the first row sounds in the first PLAY
  rts

play:
  dec row_timer
  bne @done
  lda tempo
  sta row_timer
  ldy row_index
  lda (pattern_ptr + 0), y
  ldx #0
  jsr square_row
  ldy row_index
  lda (pattern_ptr + 2), y
  ldx #4
  jsr square_row
  ldy row_index
  lda (pattern_ptr + 4), y
  jsr triangle_row
  ldy row_index
  lda (pattern_ptr + 6), y
  jsr noise_row
  ldy row_index
  lda (pattern_ptr + 8), y
  jsr dmc_row
  inc row_index
  lda row_index
  cmp #ROWS
  bne @done
  inc order_index
  lda order_index
  cmp order_count
  bcc :+
  lda #0                        ; the song loops
  sta order_index
: jsr load_order
@done:
  rts

; Points every voice at its pattern of order order_index.
load_order:
  lda order_index
  asl a
  asl a
  clc
  adc order_index
  sta order_offset              ; five bytes per order
  ldx #0
@voice:
  ldy order_offset
  lda (order_ptr), y
  asl a
  tay
  lda (pattern_table), y
  sta pattern_ptr, x
  iny
  lda (pattern_table), y
  sta pattern_ptr + 1, x
  lda (pattern_ptr, x)
  sta header, x
  inc pattern_ptr, x            ; step over the header to the first row
  bne :+
  inc pattern_ptr + 1, x
: inc order_offset
  inx
  inx
  cpx #10
  bne @voice
  lda #0
  sta row_index
  ldy header + 0
  lda instrument_env, y
  sta square_env + 0
  lda instrument_sweep, y
  sta square_sweep + 0
  ldy header + 2
  lda instrument_env, y
  sta square_env + 4
  lda instrument_sweep, y
  sta square_sweep + 4
  lda header + 4
  sta tri_control
  rts

; A = row byte, X = 0 for square 1 or 4 for square 2.
square_row:
  cmp #RS
  bcc @hold
  bne @note
  lda #$30
  sta $4000, x
@hold:
  rts
@note:
  sbc #NOTE_BASE                ; carry is set
  asl a
  tay
  lda square_env, x
  sta $4000, x
  lda square_sweep, x
  sta $4001, x
  lda periods, y
  sta $4002, x
  lda periods + 1, y
  ora #$08                      ; a long length counter load
  sta $4003, x
  rts

triangle_row:
  cmp #RS
  bcc @hold
  bne @note
  lda #$80                      ; linear counter reloads to zero: silence
  sta $4008
@hold:
  rts
@note:
  sbc #NOTE_BASE
  asl a
  tay
  lda tri_control
  sta $4008
  lda periods, y
  sta $400A
  lda periods + 1, y
  ora #$08
  sta $400B
  rts

noise_row:
  cmp #RS
  bcc @hold
  bne @drum
  lda #$30
  sta $400C
@hold:
  rts
@drum:
  sbc #HH
  tay
  lda drum_env, y
  sta $400C
  lda drum_period, y
  sta $400E
  lda drum_length, y
  sta $400F
  rts

dmc_row:
  cmp #RS
  bcc @hold
  bne @hit
  lda #$0F
  sta $4015
@hold:
  rts
@hit:
  sbc #KK
  tay
  lda #$0F                      ; stop a sample still playing, so the hit restarts it
  sta $4015
  lda dmc_rate, y
  sta $4010
  lda #$00                      ; the sample starts and ends at level 0
  sta $4011
  lda #<((kick_sample - $C000) / 64)
  sta $4012
  lda #KICK_LENGTH_CODE
  sta $4013
  lda #$1F
  sta $4015
  rts

; ---------------------------------------------------------------- tables
.segment "RODATA"

; Square timer periods, C2 to B6: round(1789772.75 / (16 f)) - 1 for equal
; temperament at A4 = 440 Hz.
periods:
  .word $6AD, $64D, $5F3, $59D, $54C, $500, $4B8, $474, $434, $3F8, $3BF, $389
  .word $356, $326, $2F9, $2CE, $2A6, $280, $25C, $23A, $21A, $1FB, $1DF, $1C4
  .word $1AB, $193, $17C, $167, $152, $13F, $12D, $11C, $10C, $0FD, $0EF, $0E1
  .word $0D5, $0C9, $0BD, $0B3, $0A9, $09F, $096, $08E, $086, $07E, $077, $070
  .word $06A, $064, $05E, $059, $054, $04F, $04B, $046, $042, $03F, $03B, $038

; $4000 values (duty, length halt, constant volume, volume or envelope period)
; and $4001 values (sweep) by instrument.
instrument_env:
  .byte $89                     ; LEAD: 50 %, envelope decaying over 0.6 s
  .byte $43                     ; PLUCK: 25 %, fast decay
  .byte $B5                     ; PAD: 50 %, constant volume 5
  .byte $01                     ; ZAP: 12.5 %, fast decay
  .byte $84                     ; RISE: 50 %, medium decay
  .byte $46                     ; ECHO: 25 %, slower decay
  .byte $B8                     ; FLUTE: 50 %, constant volume 8
  .byte $05                     ; BELL: 12.5 %, medium decay
instrument_sweep:
  .byte $08, $08, $08
  .byte $92                     ; ZAP: the period grows by a quarter every other half frame
  .byte $BC                     ; RISE: the period shrinks by a sixteenth every fourth
  .byte $08, $08, $08

; Noise drums: $400C, $400E and $400F values.
drum_env:    .byte $00, $02, $03, $07, $15, $18
drum_period: .byte $02, $02, $05, $03, $01, $05
drum_length: .byte $08, $08, $08, $08, $28, $38

; DMC rate index and no loop, for KK, TL and TH.
dmc_rate:    .byte $0F, $0C, $0E

; ---------------------------------------------------------------- song 1
; "Morning Run", C major: a bright march with plucked arpeggios.
.segment "SONG1"
.scope Song1
  .byte 7                       ; frames per row
  .byte (orders_end - orders) / 5
  .addr orders, patterns

orders:
  .byte REST_, ARP_C, BASS_C, DR_INTRO, K_BASIC
  .byte REST_, ARP_G, BASS_G, DR_INTRO, K_BASIC
  .byte M1, ARP_C, BASS_C, DR_A, K_BASIC
  .byte M2, ARP_AM, BASS_AM, DR_A, K_BASIC
  .byte M3, ARP_F, BASS_F, DR_A, K_BASIC
  .byte M4, ARP_G, BASS_G, DR_FILL, K_FILL
  .byte M5, ARP_C, BASS_C, DR_A, K_BASIC
  .byte M6, ARP_AM, BASS_AM, DR_A, K_BASIC
  .byte M7, ARP_F, BASS_F, DR_A, K_BASIC
  .byte M8, ARP_G, BASS_G, DR_FILL, K_FILL
  .byte M9, ECHO_F, BASS_F, DR_B, K_B
  .byte M10, ECHO_G, BASS_G, DR_B, K_B
  .byte M11, ECHO_EM, BASS_EM, DR_B, K_B
  .byte M12, ECHO_AM, BASS_AM, DR_FILL, K_FILL
  .byte M13, ARP_F, BASS_F, DR_A, K_BASIC
  .byte M14, ARP_G, BASS_G, DR_A, K_BASIC
  .byte M15, ARP_C, BASS_C, DR_A, K_BASIC
  .byte M16, ARP_C, BASS_END, DR_END, K_END
orders_end:

.enum
  REST_
  M1
  M2
  M3
  M4
  M5
  M6
  M7
  M8
  M9
  M10
  M11
  M12
  M13
  M14
  M15
  M16
  ARP_C
  ARP_G
  ARP_AM
  ARP_F
  ECHO_F
  ECHO_G
  ECHO_EM
  ECHO_AM
  BASS_C
  BASS_G
  BASS_AM
  BASS_F
  BASS_EM
  BASS_END
  DR_INTRO
  DR_A
  DR_B
  DR_FILL
  DR_END
  K_BASIC
  K_B
  K_FILL
  K_END
.endenum

patterns:
  .addr p_rest, p_m1, p_m2, p_m3, p_m4, p_m5, p_m6, p_m7, p_m8
  .addr p_m9, p_m10, p_m11, p_m12, p_m13, p_m14, p_m15, p_m16
  .addr p_arp_c, p_arp_g, p_arp_am, p_arp_f
  .addr p_echo_f, p_echo_g, p_echo_em, p_echo_am
  .addr p_bass_c, p_bass_g, p_bass_am, p_bass_f, p_bass_em, p_bass_end
  .addr p_dr_intro, p_dr_a, p_dr_b, p_dr_fill, p_dr_end
  .addr p_k_basic, p_k_b, p_k_fill, p_k_end

p_rest:  .byte LEAD,  RS, __, __, __,  __, __, __, __,  __, __, __, __,  __, __, __, __
p_m1:    .byte LEAD,  E5, __, __, __,  D5, __, C5, __,  D5, __, E5, __,  G5, __, __, __
p_m2:    .byte LEAD,  A5, __, __, __,  G5, __, E5, __,  C5, __, __, __,  E5, __, __, __
p_m3:    .byte LEAD,  F5, __, __, __,  E5, __, F5, __,  A5, __, __, __,  G5, __, F5, __
p_m4:    .byte LEAD,  E5, __, D5, __,  __, __, B4, __,  D5, __, __, __,  __, __, RS, __
p_m5:    .byte LEAD,  E5, __, __, __,  D5, __, C5, __,  D5, __, E5, __,  C6, __, __, __
p_m6:    .byte LEAD,  B5, __, A5, __,  __, __, E5, __,  A5, __, B5, __,  C6, __, __, __
p_m7:    .byte LEAD,  A5, __, __, __,  G5, __, F5, __,  E5, __, F5, __,  A5, __, __, __
p_m8:    .byte LEAD,  G5, __, __, __,  __, __, __, __,  D5, __, E5, __,  F5, __, D5, __
p_m9:    .byte LEAD,  C6, __, __, __,  A5, __, __, __,  F5, __, A5, __,  C6, __, __, __
p_m10:   .byte LEAD,  B5, __, __, __,  G5, __, __, __,  D5, __, G5, __,  B5, __, __, __
p_m11:   .byte LEAD,  B5, __, __, __,  G5, __, E5, __,  G5, __, B5, __,  E6, __, __, __
p_m12:   .byte LEAD,  C6, __, __, __,  B5, __, A5, __,  E5, __, __, __,  RS, __, __, __
p_m13:   .byte LEAD,  A5, __, __, __,  G5, __, F5, __,  A5, __, __, __,  C6, __, __, __
p_m14:   .byte LEAD,  B5, __, __, __,  A5, __, G5, __,  D5, __, __, __,  G5, __, __, __
p_m15:   .byte LEAD,  E5, __, __, __,  __, __, __, __,  G5, __, __, __,  C6, __, __, __
p_m16:   .byte LEAD,  __, __, __, __,  __, __, __, __,  RS, __, __, __,  __, __, __, __

p_arp_c:   .byte PLUCK,  C4, __, G4, __,  E4, __, G4, __,  C5, __, G4, __,  E4, __, G4, __
p_arp_g:   .byte PLUCK,  B3, __, G4, __,  D4, __, G4, __,  B4, __, G4, __,  D4, __, G4, __
p_arp_am:  .byte PLUCK,  A3, __, E4, __,  C4, __, E4, __,  A4, __, E4, __,  C4, __, E4, __
p_arp_f:   .byte PLUCK,  A3, __, F4, __,  C4, __, F4, __,  A4, __, F4, __,  C4, __, F4, __
p_echo_f:  .byte ECHO,   F4, __, __, A4,  __, __, C5, __,  F4, __, __, A4,  __, __, C5, __
p_echo_g:  .byte ECHO,   G4, __, __, B4,  __, __, D5, __,  G4, __, __, B4,  __, __, D5, __
p_echo_em: .byte ECHO,   E4, __, __, G4,  __, __, B4, __,  E4, __, __, G4,  __, __, B4, __
p_echo_am: .byte ECHO,   A4, __, __, C5,  __, __, E5, __,  A4, __, __, C5,  __, __, E5, __

p_bass_c:   .byte STAC,    C3, __, C3, __,  G3, __, C3, __,  C3, __, C4, __,  G3, __, E3, __
p_bass_g:   .byte STAC,    G2, __, G2, __,  D3, __, G2, __,  G2, __, G3, __,  D3, __, B2, __
p_bass_am:  .byte STAC,    A2, __, A2, __,  E3, __, A2, __,  A2, __, A3, __,  E3, __, C3, __
p_bass_f:   .byte STAC,    F2, __, F2, __,  C3, __, F2, __,  F2, __, F3, __,  C3, __, A2, __
p_bass_em:  .byte STAC,    E2, __, E2, __,  B2, __, E2, __,  E2, __, E3, __,  B2, __, G2, __
p_bass_end: .byte LEGATO,  C3, __, __, __,  __, __, __, __,  G2, __, __, __,  RS, __, __, __

p_dr_intro: .byte 0,  HH, __, HH, __,  HH, __, HH, __,  HH, __, HH, __,  HH, __, HH, HH
p_dr_a:     .byte 0,  HH, __, HH, __,  SN, __, HH, __,  HH, __, HH, __,  SN, __, HH, OH
p_dr_b:     .byte 0,  TK, __, HH, __,  SN, __, TK, HH,  TK, __, HH, __,  SN, __, HH, __
p_dr_fill:  .byte 0,  HH, __, HH, __,  SN, __, HH, __,  SN, __, SN, __,  SN, SN, SN, SN
p_dr_end:   .byte 0,  CR, __, __, __,  __, __, __, __,  __, __, __, __,  __, __, __, __

p_k_basic:  .byte 0,  KK, __, __, __,  __, __, __, __,  KK, __, __, KK,  __, __, __, __
p_k_b:      .byte 0,  KK, __, __, __,  __, __, KK, __,  __, __, KK, __,  __, __, __, __
p_k_fill:   .byte 0,  KK, __, __, __,  __, __, __, __,  KK, __, TH, __,  TL, __, TL, __
p_k_end:    .byte 0,  KK, __, __, __,  __, __, __, __,  __, __, __, __,  __, __, __, __
.endscope

; ---------------------------------------------------------------- song 2
; "Lantern", A minor: a slow tune over a walking bass.
.segment "SONG2"
.scope Song2
  .byte 10
  .byte (orders_end - orders) / 5
  .addr orders, patterns

orders:
  .byte REST_, H_AM, B_AM, NS_A, K_A
  .byte L1, H_AM, B_AM, NS_A, K_A
  .byte L2, H_F, B_F, NS_A, K_A
  .byte L3, H_C, B_C, NS_A, K_A
  .byte L4, H_G, B_G, NS_A, K_A
  .byte L5, H_AM, B_AM, NS_A, K_A
  .byte L6, H_F, B_F, NS_A, K_A
  .byte L7, H_G, B_G, NS_A, K_A
  .byte L8, H_E, B_E, NS_FILL, K_FILL
  .byte L9, H_DM, B_DM, NS_A, K_A
  .byte L10, H_F, B_F, NS_A, K_A
  .byte L11, H_E, B_E, NS_A, K_A
  .byte L12, H_AM, B_AM, NS_FILL, K_FILL
orders_end:

.enum
  REST_
  L1
  L2
  L3
  L4
  L5
  L6
  L7
  L8
  L9
  L10
  L11
  L12
  H_AM
  H_F
  H_C
  H_G
  H_E
  H_DM
  B_AM
  B_F
  B_C
  B_G
  B_E
  B_DM
  NS_A
  NS_FILL
  K_A
  K_FILL
.endenum

patterns:
  .addr p_rest, p_l1, p_l2, p_l3, p_l4, p_l5, p_l6, p_l7, p_l8, p_l9, p_l10, p_l11, p_l12
  .addr p_h_am, p_h_f, p_h_c, p_h_g, p_h_e, p_h_dm
  .addr p_b_am, p_b_f, p_b_c, p_b_g, p_b_e, p_b_dm
  .addr p_ns_a, p_ns_fill, p_k_a, p_k_fill

p_rest: .byte FLUTE,  RS, __, __, __,  __, __, __, __,  __, __, __, __,  __, __, __, __
p_l1:   .byte FLUTE,  A4, __, __, __,  __, __, C5, __,  E5, __, __, __,  D5, __, C5, __
p_l2:   .byte FLUTE,  C5, __, __, __,  __, __, __, __,  A4, __, __, __,  __, __, RS, __
p_l3:   .byte FLUTE,  G4, __, __, __,  __, __, C5, __,  E5, __, __, __,  G5, __, __, __
p_l4:   .byte FLUTE,  F5, __, __, __,  E5, __, __, __,  D5, __, __, __,  __, __, RS, __
p_l5:   .byte FLUTE,  E5, __, __, __,  __, __, A5, __,  G5, __, __, __,  E5, __, C5, __
p_l6:   .byte FLUTE,  D5, __, __, __,  C5, __, __, __,  A4, __, __, __,  C5, __, __, __
p_l7:   .byte FLUTE,  B4, __, __, __,  D5, __, __, __,  G5, __, __, __,  F5, __, D5, __
p_l8:   .byte FLUTE,  E5, __, __, __,  __, __, __, __,  Gs5, __, __, __, B5, __, __, __
p_l9:   .byte FLUTE,  A5, __, __, __,  F5, __, __, __,  D5, __, __, __,  F5, __, A5, __
p_l10:  .byte FLUTE,  C6, __, __, __,  A5, __, __, __,  F5, __, __, __,  A5, __, __, __
p_l11:  .byte FLUTE,  Gs5, __, __, __, __, __, E5, __,  B4, __, __, __,  D5, __, __, __
p_l12:  .byte FLUTE,  C5, __, __, __,  B4, __, __, __,  A4, __, __, __,  __, __, RS, __

p_h_am: .byte ECHO,  A3, __, __, __,  E4, __, __, __,  C4, __, __, __,  E4, __, __, __
p_h_f:  .byte ECHO,  F3, __, __, __,  C4, __, __, __,  A3, __, __, __,  C4, __, __, __
p_h_c:  .byte ECHO,  C4, __, __, __,  G4, __, __, __,  E4, __, __, __,  G4, __, __, __
p_h_g:  .byte ECHO,  G3, __, __, __,  D4, __, __, __,  B3, __, __, __,  D4, __, __, __
p_h_e:  .byte BELL,  E3, __, __, __,  B3, __, __, __,  Gs3, __, __, __, B3, __, __, __
p_h_dm: .byte ECHO,  D4, __, __, __,  A4, __, __, __,  F4, __, __, __,  A4, __, __, __

p_b_am: .byte STAC_LONG,  A2, __, __, __,  __, __, A2, __,  E3, __, __, __,  A3, __, __, __
p_b_f:  .byte STAC_LONG,  F2, __, __, __,  __, __, F2, __,  C3, __, __, __,  F3, __, __, __
p_b_c:  .byte STAC_LONG,  C3, __, __, __,  __, __, C3, __,  G3, __, __, __,  C4, __, __, __
p_b_g:  .byte STAC_LONG,  G2, __, __, __,  __, __, G2, __,  D3, __, __, __,  G3, __, __, __
p_b_e:  .byte STAC_LONG,  E2, __, __, __,  __, __, E2, __,  B2, __, __, __,  E3, __, __, __
p_b_dm: .byte STAC_LONG,  D3, __, __, __,  __, __, D3, __,  A3, __, __, __,  D4, __, __, __

p_ns_a:    .byte 0,  __, __, TK, __,  __, __, TK, __,  RM, __, TK, __,  __, __, TK, __
p_ns_fill: .byte 0,  __, __, TK, __,  __, __, TK, __,  RM, __, TK, __,  RM, __, RM, RM
p_k_a:     .byte 0,  KK, __, __, __,  __, __, __, __,  __, __, KK, __,  __, __, __, __
p_k_fill:  .byte 0,  KK, __, __, __,  __, __, __, __,  TH, __, TH, __,  TL, __, TL, __
.endscope

; ---------------------------------------------------------------- song 3
; "Spark Circuit", D dorian: a fast riff with sweeping zaps and risers.
.segment "SONG3"
.scope Song3
  .byte 6
  .byte (orders_end - orders) / 5
  .addr orders, patterns

orders:
  .byte REST_, Z_A, R_DM, D_A, K_A                 ; riff
  .byte REST_, Z_B, R_C, D_A, K_A
  .byte REST_, Z_A, R_G, D_A, K_A
  .byte REST_, Z_B, R_DM2, D_FILL, K_FILL
  .byte S1, Z_A, R_DM, D_CR, K_A                   ; tune
  .byte S2, Z_B, R_C, D_A, K_A
  .byte S3, Z_A, R_G, D_A, K_A
  .byte S4, Z_B, R_DM2, D_A, K_A
  .byte S5, A_DM, R_DM, D_A, K_A
  .byte S6, A_C, R_C, D_A, K_A
  .byte S7, A_G, R_G, D_A, K_A
  .byte S8, A_DM, R_DM2, D_FILL, K_FILL
  .byte REST_, RISER, R_DM, D_BR, K_BR             ; breakdown
  .byte REST_, RISER, R_C, D_BR, K_BR
  .byte REST_, RISER, R_G, D_BR, K_BR
  .byte REST_, RISER, R_DM2, D_FILL, K_FILL
  .byte S9, A_DM, R_DM, D_CR, K_A                  ; tune, high
  .byte S10, A_C, R_C, D_A, K_A
  .byte S11, A_G, R_G, D_A, K_A
  .byte S12, A_DM, R_DM2, D_FILL, K_FILL
orders_end:

.enum
  REST_
  S1
  S2
  S3
  S4
  S5
  S6
  S7
  S8
  S9
  S10
  S11
  S12
  Z_A
  Z_B
  RISER
  A_DM
  A_C
  A_G
  R_DM
  R_C
  R_G
  R_DM2
  D_A
  D_CR
  D_BR
  D_FILL
  K_A
  K_BR
  K_FILL
.endenum

patterns:
  .addr p_rest, p_s1, p_s2, p_s3, p_s4, p_s5, p_s6, p_s7, p_s8, p_s9, p_s10, p_s11, p_s12
  .addr p_z_a, p_z_b, p_riser, p_a_dm, p_a_c, p_a_g
  .addr p_r_dm, p_r_c, p_r_g, p_r_dm2
  .addr p_d_a, p_d_cr, p_d_br, p_d_fill
  .addr p_k_a, p_k_br, p_k_fill

p_rest: .byte LEAD,  RS, __, __, __,  __, __, __, __,  __, __, __, __,  __, __, __, __
p_s1:   .byte LEAD,  D5, __, __, __,  F5, __, A5, __,  __, __, G5, __,  F5, __, E5, __
p_s2:   .byte LEAD,  E5, __, __, __,  C5, __, __, __,  D5, __, E5, __,  G5, __, __, __
p_s3:   .byte LEAD,  B4, __, __, __,  D5, __, G5, __,  __, __, F5, __,  D5, __, B4, __
p_s4:   .byte LEAD,  D5, __, __, __,  __, __, __, __,  A4, __, __, __,  RS, __, __, __
p_s5:   .byte LEAD,  A5, __, __, __,  G5, __, F5, __,  G5, __, A5, __,  C6, __, __, __
p_s6:   .byte LEAD,  G5, __, __, __,  E5, __, __, __,  C5, __, E5, __,  G5, __, C6, __
p_s7:   .byte LEAD,  B5, __, __, __,  A5, __, G5, __,  D5, __, __, __,  G5, __, B5, __
p_s8:   .byte LEAD,  A5, __, __, __,  __, __, __, __,  RS, __, __, __,  __, __, __, __
p_s9:   .byte LEAD,  D6, __, C6, __,  A5, __, C6, __,  D6, __, __, __,  F6, __, E6, __
p_s10:  .byte LEAD,  E6, __, D6, __,  C6, __, G5, __,  C6, __, __, __,  E6, __, __, __
p_s11:  .byte LEAD,  D6, __, B5, __,  G5, __, B5, __,  D6, __, __, __,  G6, __, __, __
p_s12:  .byte LEAD,  F6, __, E6, __,  D6, __, __, __,  A5, __, __, __,  D6, __, __, __

p_z_a:   .byte ZAP,    D6, __, __, __,  __, __, __, __,  __, __, A5, __,  __, __, __, __
p_z_b:   .byte ZAP,    __, __, __, __,  F6, __, __, __,  __, __, __, __,  D6, __, __, __
p_riser: .byte RISE,   D3, __, __, __,  __, __, __, __,  A3, __, __, __,  __, __, __, __
p_a_dm:  .byte PLUCK,  D4, __, A4, __,  F4, __, A4, __,  D5, __, A4, __,  F4, __, A4, __
p_a_c:   .byte PLUCK,  C4, __, G4, __,  E4, __, G4, __,  C5, __, G4, __,  E4, __, G4, __
p_a_g:   .byte PLUCK,  B3, __, G4, __,  D4, __, G4, __,  B4, __, G4, __,  D4, __, G4, __

p_r_dm:  .byte STAC_SHORT,  D3, __, D3, D4,  __, D3, C4, __,  D3, __, A3, __,  C4, __, D4, __
p_r_c:   .byte STAC_SHORT,  C3, __, C3, C4,  __, C3, As3, __, C3, __, G3, __,  As3, __, C4, __
p_r_g:   .byte STAC_SHORT,  G2, __, G2, G3,  __, G2, F3, __,  G2, __, D3, __,  F3, __, G3, __
p_r_dm2: .byte STAC_SHORT,  D3, __, D3, D4,  __, D3, C4, __,  A3, __, G3, __,  F3, __, E3, __

p_d_a:    .byte 0,  HH, __, HH, HH,  SN, __, HH, HH,  HH, __, HH, HH,  SN, __, HH, OH
p_d_cr:   .byte 0,  CR, __, HH, HH,  SN, __, HH, HH,  HH, __, HH, HH,  SN, __, HH, OH
p_d_br:   .byte 0,  TK, __, TK, __,  TK, __, TK, __,  TK, __, TK, __,  TK, TK, TK, TK
p_d_fill: .byte 0,  HH, __, HH, HH,  SN, __, HH, HH,  SN, SN, SN, __,  SN, SN, SN, SN

p_k_a:    .byte 0,  KK, __, __, __,  __, __, __, KK,  __, __, KK, __,  __, __, __, __
p_k_br:   .byte 0,  KK, __, __, __,  __, __, __, __,  KK, __, __, __,  __, __, __, __
p_k_fill: .byte 0,  KK, __, __, __,  TH, __, TH, __,  TL, __, TL, __,  TL, __, TL, __
.endscope

; ---------------------------------------------------------------- DMC sample
; A kick drum written as delta bits. Each period climbs kick_run steps, holds
; by alternating steps, then falls as far and holds again; the period grows
; and the swing shrinks until only the alternation is left. The holds start
; with an up step so that they never push against level 0, and every period
; ends where it began: a hit started at level 0 ends at level 0.
.segment "DMC"
KICK_BYTES = 289                ; a DMC length is 16 n + 1 bytes
KICK_LENGTH_CODE = (KICK_BYTES - 1) / 16
kick_sample:
kick_pos .set 0                 ; bit within the current half period
kick_half .set 60               ; bits per half period
kick_run .set 48                ; steps in each half's climb or fall
kick_rising .set 1
.repeat KICK_BYTES
  kick_byte .set 0
  .repeat 8, bit
    .if kick_pos < kick_run
      kick_bit .set kick_rising
    .else
      kick_bit .set ((kick_pos - kick_run) & 1) ^ 1
    .endif
    kick_byte .set kick_byte | (kick_bit << bit)
    kick_pos .set kick_pos + 1
    .if kick_pos >= kick_half
      kick_pos .set 0
      .if kick_rising = 0
        kick_half .set kick_half + 24
        kick_run .set kick_run - 6
        .if kick_run < 0
          kick_run .set 0
        .endif
      .endif
      kick_rising .set 1 - kick_rising
    .endif
  .endrepeat
  .byte kick_byte
.endrepeat
