#include "voice_stems.h"

#include <cstddef>
#include <span>

#include "sound/sound_engine.h"

namespace brimtone::render {
namespace {

constexpr int kFullVolume = 255;

// The pans spread each chip's voices across the stage, the bass and the
// drums near the centre, so that no voice is lost on one side.
constexpr Voice kApuVoices[] = {
    {"square1", 0, -30}, {"square2", 1, 30}, {"triangle", 2, 0}, {"noise", 3, 15}, {"dmc", 4, -15}};
constexpr Voice kVrc6Voices[] = {
    {"vrc6_pulse1", 5, -50}, {"vrc6_pulse2", 6, 50}, {"vrc6_saw", 7, 0}};
constexpr Voice kMmc5Voices[] = {
    {"mmc5_square1", 8, -50}, {"mmc5_square2", 9, 50}, {"mmc5_pcm", 10, 0}};
constexpr Voice kVrc7Voices[] = {{"vrc7_1", 20, -60}, {"vrc7_2", 21, 60},  {"vrc7_3", 22, -30},
                                 {"vrc7_4", 23, 30},  {"vrc7_5", 24, -10}, {"vrc7_6", 25, 10}};
constexpr Voice kFdsVoices[] = {{"fds", 19, 0}};
constexpr Voice kS5bVoices[] = {{"s5b_a", 26, -50}, {"s5b_b", 27, 0}, {"s5b_c", 28, 50}};
constexpr Voice kN163Voices[] = {{"n163_1", 11, -70}, {"n163_2", 12, 70},  {"n163_3", 13, -50},
                                 {"n163_4", 14, 50},  {"n163_5", 15, -30}, {"n163_6", 16, 30},
                                 {"n163_7", 17, -10}, {"n163_8", 18, 10}};

// Each chip: its name on the command line, its bit of the header's
// expansion byte (none for the 2A03) and its voices.
struct Chip {
  const char* name;
  uint8_t bit;
  std::span<const Voice> voices;
};

constexpr Chip kChips[] = {{"2a03", 0, kApuVoices},     {"vrc6", 0x01, kVrc6Voices},
                           {"vrc7", 0x02, kVrc7Voices}, {"fds", 0x04, kFdsVoices},
                           {"mmc5", 0x08, kMmc5Voices}, {"n163", 0x10, kN163Voices},
                           {"s5b", 0x20, kS5bVoices}};

void Append(std::vector<Voice>& voices, std::span<const Voice> more) {
  voices.insert(voices.end(), more.begin(), more.end());
}

}  // namespace

std::vector<Voice> VoicesFor(uint8_t expansion) {
  std::vector<Voice> voices;
  for (const Chip& chip : kChips) {
    if (chip.bit == 0 || (expansion & chip.bit)) Append(voices, chip.voices);
  }
  return voices;
}

std::vector<Voice> AllVoices() {
  std::vector<Voice> voices;
  for (const Chip& chip : kChips) Append(voices, chip.voices);
  return voices;
}

bool ChannelsNamed(const std::string& name, std::vector<int>& channels) {
  channels.clear();
  for (const Chip& chip : kChips) {
    for (const Voice& voice : chip.voices) {
      if (name == chip.name || name == voice.name) channels.push_back(voice.channel);
    }
  }
  return !channels.empty();
}

void IsolateVoice(int channel) {
  for (int c = 0; c < kChannelBound; ++c) {
    // For channel 0, channels 0 and 4 are enabled; for channel 4, only 4 is.
    SoundSetChannelEnable(c, c == channel || c == kDmcChannel);
  }
  SoundSetChannelVolume(kDmcChannel, channel == kDmcChannel ? kFullVolume : 0);
}

}  // namespace brimtone::render
