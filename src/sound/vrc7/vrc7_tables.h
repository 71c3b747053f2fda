#pragma once

#include <array>
#include <cstdint>

// The VRC7's fixed tables: its instrument ROM and the operator's log-sine,
// exponential, multiplier, key-scale and LFO tables.
namespace brimtone::vrc7 {

// Patch bytes in the order and format of registers $00-$07.
inline constexpr int kPatchBytes = 8;

// Instruments 1-15 as dumped from the chip; instrument 0 is the custom
// patch in registers $00-$07, so its row here is never read.
inline constexpr uint8_t kInstrumentRom[16][kPatchBytes] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // custom
    {0x03, 0x21, 0x05, 0x06, 0xE8, 0x81, 0x42, 0x27},  // buzzy bell
    {0x13, 0x41, 0x14, 0x0D, 0xD8, 0xF6, 0x23, 0x12},  // guitar
    {0x11, 0x11, 0x08, 0x08, 0xFA, 0xB2, 0x20, 0x12},  // wurly
    {0x31, 0x61, 0x0C, 0x07, 0xA8, 0x64, 0x61, 0x27},  // flute
    {0x32, 0x21, 0x1E, 0x06, 0xE1, 0x76, 0x01, 0x28},  // clarinet
    {0x02, 0x01, 0x06, 0x00, 0xA3, 0xE2, 0xF4, 0xF4},  // synth
    {0x21, 0x61, 0x1D, 0x07, 0x82, 0x81, 0x11, 0x07},  // trumpet
    {0x23, 0x21, 0x22, 0x17, 0xA2, 0x72, 0x01, 0x17},  // organ
    {0x35, 0x11, 0x25, 0x00, 0x40, 0x73, 0x72, 0x01},  // bells
    {0xB5, 0x01, 0x0F, 0x0F, 0xA8, 0xA5, 0x51, 0x02},  // vibes
    {0x17, 0xC1, 0x24, 0x07, 0xF8, 0xF8, 0x22, 0x12},  // vibraphone
    {0x71, 0x23, 0x11, 0x06, 0x65, 0x74, 0x18, 0x16},  // tutti
    {0x01, 0x02, 0xD3, 0x05, 0xC9, 0x95, 0x03, 0x02},  // fretless
    {0x61, 0x63, 0x0C, 0x00, 0x94, 0xC0, 0x33, 0xF6},  // synth bass
    {0x21, 0x72, 0x0D, 0x00, 0xC1, 0xD5, 0x56, 0x06},  // sweep
};

// The first quarter of a sine in log units (1/256 of a factor of two):
// round(-log2(sin((i + 0.5) * pi / 512)) * 256), 2137 down to 0.
extern const std::array<uint16_t, 256> kLogSin;
// 2^(i / 256) in ten bits: round((2^(i / 256) - 1) * 1024), 0 up to 1018.
extern const std::array<uint16_t, 256> kExp;

// The operator's tables as the sample loop reads them, built from the two
// above. kWaveLog[half][x]: the log-sine magnitude at ten-bit phase x, with
// bit 15 set on the negative half; a half-sine's negative half is the most
// attenuated value, 4095. kExpValue[a]: 2^(-a/256) in twelve bits, the
// exponential of a log value of up to 4095 plus 127 envelope units.
inline constexpr uint16_t kNegative = 0x8000;
inline constexpr int kExpValues = 4096 + 16 * 128;
extern const std::array<std::array<uint16_t, 1024>, 2> kWaveLog;
extern const std::array<uint16_t, kExpValues> kExpValue;

// Twice the frequency multiplier of each register value (x1/2 ... x15).
inline constexpr uint8_t kMultiplierTimesTwo[16] = {1,  2,  4,  6,  8,  10, 12, 14,
                                                    16, 18, 20, 20, 24, 24, 30, 30};

// Key-scale level base by the F-number's top four bits, in envelope units.
inline constexpr uint8_t kKeyScaleBase[16] = {0,  48,  64,  74,  80,  86,  90,  94,
                                              96, 100, 102, 104, 106, 108, 110, 112};

// The envelope's step patterns, by rate & 3, columns 0-7.
inline constexpr uint8_t kStepPattern[4][8] = {
    {0, 1, 0, 1, 0, 1, 0, 1},
    {0, 1, 0, 1, 1, 1, 0, 1},
    {0, 1, 1, 1, 0, 1, 1, 1},
    {0, 1, 1, 1, 1, 1, 1, 1},
};

// Rates 52-59 of the falling states add these per sample, by counter & 15.
// Measured on the chip; where in the counter the patterns start is not
// known, so they are taken to start at counter & 15 == 0.
inline constexpr uint8_t kFastIncrements[8][16] = {
    {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1},
    {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 1, 1, 1, 1},
    {0, 1, 0, 1, 1, 1, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1},
    {0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    {2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    {2, 2, 2, 2, 1, 1, 1, 1, 2, 2, 2, 2, 1, 1, 1, 1},
    {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1},
};

// The tremolo's 210 positions, each held 64 samples: 0 for 7, up by one
// every 4 to 26 (held 3), then down by one every 4. The depth heard is half
// of it, 0-13 envelope units. The sequence is as measured on the chip's
// model, as are the vibrato's steps (vrc7_operator.h), of which only those
// of the highest F-numbers were checked.
inline constexpr int kTremoloPositions = 210;
inline constexpr int kTremoloSamplesPerPosition = 64;
uint8_t TremoloRaw(int position);

}  // namespace brimtone::vrc7
