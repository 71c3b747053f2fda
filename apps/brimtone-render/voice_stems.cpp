/*
 * Lists the voices that can get a stem and narrows the engine's mix to one of them. VoicesFor
 * starts from the APU voices and adds a table chosen by the expansion byte; IsolateVoice takes a
 * channel number from such an entry. The numbers must match the engine's own channel numbering.
 */
#include "voice_stems.h"

#include <cstddef>

#include "sound/sound_engine.h"

namespace brimtone::render {
namespace {

// Above every mixing channel the engine has; it ignores the numbers it has not.
constexpr int kChannelBound = 32;
constexpr int kDmcChannel = 4;
constexpr int kFullVolume = 255;

constexpr Voice kApuVoices[] = {
    {"square1", 0}, {"square2", 1}, {"triangle", 2}, {"noise", 3}, {"dmc", 4}};
constexpr Voice kVrc6Voices[] = {{"vrc6_pulse1", 5}, {"vrc6_pulse2", 6}, {"vrc6_saw", 7}};
constexpr Voice kMmc5Voices[] = {{"mmc5_square1", 8}, {"mmc5_square2", 9}, {"mmc5_pcm", 10}};
constexpr Voice kVrc7Voices[] = {{"vrc7_1", 20}, {"vrc7_2", 21}, {"vrc7_3", 22},
                                 {"vrc7_4", 23}, {"vrc7_5", 24}, {"vrc7_6", 25}};
constexpr Voice kFdsVoices[] = {{"fds", 19}};
constexpr Voice kS5bVoices[] = {{"s5b_a", 26}, {"s5b_b", 27}, {"s5b_c", 28}};
constexpr Voice kN163Voices[] = {{"n163_1", 11}, {"n163_2", 12}, {"n163_3", 13}, {"n163_4", 14},
                                 {"n163_5", 15}, {"n163_6", 16}, {"n163_7", 17}, {"n163_8", 18}};

template <std::size_t N>
void Append(std::vector<Voice>& voices, const Voice (&more)[N]) {
  voices.insert(voices.end(), more, more + N);
}

}  // namespace

std::vector<Voice> VoicesFor(uint8_t expansion) {
  std::vector<Voice> voices;
  Append(voices, kApuVoices);
  // The byte is compared whole, not bit by bit: 0x03, with two bits set, reaches default and
  // yields just the APU voices.
  switch (expansion) {
    case 0x01:
      Append(voices, kVrc6Voices);
      break;
    case 0x02:
      Append(voices, kVrc7Voices);
      break;
    case 0x04:
      Append(voices, kFdsVoices);
      break;
    case 0x08:
      Append(voices, kMmc5Voices);
      break;
    case 0x10:
      Append(voices, kN163Voices);
      break;
    case 0x20:
      Append(voices, kS5bVoices);
      break;
    default:
      break;
  }
  return voices;
}

void IsolateVoice(int channel) {
  for (int c = 0; c < kChannelBound; ++c) {
    // For channel 0, channels 0 and 4 are enabled; for channel 4, only 4 is.
    SoundSetChannelEnable(c, c == channel || c == kDmcChannel);
  }
  SoundSetChannelVolume(kDmcChannel, channel == kDmcChannel ? kFullVolume : 0);
}

}  // namespace brimtone::render
