/*
 * Turns the mix options of the command line into engine and output settings in three steps that
 * must run in order. AddMixOptions registers the options and lets the parser store their raw texts
 * in MixArgs, apart from the stereo flag, which goes straight into MixOptions. CheckMixOptions
 * then converts the texts into numbers and mixing channels, stopping at the first error.
 * ApplyMixOptions finally writes the result to the engine's channels and the frame loop's output.
 */
#include "mix_options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "option_text.h"
#include "player/frame_loop.h"
#include "sound/sound_engine.h"
#include "voice_stems.h"

namespace brimtone::render {
namespace {

// Unlike ParseDecimal this takes a sign, which pans need. Text with no digits or with trailing
// characters fails the end check, and an overflowing number is clamped by strtol to the limits of
// long, which the range check then rejects. value is overwritten even when the result is false.
bool ParseWhole(const std::string& text, long min, long max, long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtol(text.c_str(), &end, 10);
  return end == text.c_str() + text.size() && value >= min && value <= max;
}

std::string UnknownVoice(const char* option, const std::string& name) {
  return std::string(option) + ": " + Quoted(name) +
         " is not a voice (square1 ... n163_8, as --stems names them) or a chip (2a03, vrc6, "
         "vrc7, fds, mmc5, n163, s5b)";
}

// NAME=VALUE: false when there is no '='.
bool SplitAssignment(const std::string& text, std::string& name, std::string& value) {
  const size_t equals = text.find('=');
  if (equals == std::string::npos) return false;
  name = text.substr(0, equals);
  value = text.substr(equals + 1);
  return true;
}

// Without '=' the split leaves value as the whole text, so "-6" sets the gain of the mix and
// "vrc6=-6" adds an entry for each channel that the name stands for. The decibels are checked
// before the name, so a text wrong in both reports the number.
std::string CheckGain(const std::string& text, MixOptions& options) {
  std::string name, value = text;
  const bool named = SplitAssignment(text, name, value);
  double decibels = 0;
  if (!ParseFinite(value, decibels) || decibels < kMinGainDb || decibels > kMaxGainDb) {
    return "--gain " + Quoted(text) + ": " + Quoted(value) + " is not a gain from -40 to 20 dB";
  }
  if (!named) {
    options.gainDb = decibels;
    return {};
  }
  std::vector<int> channels;
  if (!ChannelsNamed(name, channels)) return UnknownVoice("--gain", name);
  for (const int channel : channels) options.voiceGains.emplace_back(channel, decibels);
  return {};
}

std::string CheckVoiceList(const char* option, const std::vector<std::string>& lists,
                           std::vector<int>& into) {
  for (const std::string& list : lists) {
    size_t start = 0;
    for (;;) {
      const size_t comma = list.find(',', start);
      // With "square1,vrc6" the first comma is at 7, giving "square1", and the next search starts
      // at 8. At the last name comma is npos, and substr cuts the oversized count at the end of
      // the list. A trailing comma yields an empty name, which is looked up like the others.
      const std::string name = list.substr(start, comma - start);
      std::vector<int> channels;
      if (!ChannelsNamed(name, channels)) return UnknownVoice(option, name);
      into.insert(into.end(), channels.begin(), channels.end());
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  return {};
}

std::string CheckPan(const std::string& text, MixOptions& options) {
  std::string name, value;
  if (!SplitAssignment(text, name, value)) {
    return "--pan " + Quoted(text) + " is not VOICE=P";
  }
  long pan = 0;
  if (!ParseWhole(value, -100, 100, pan)) {
    return "--pan " + Quoted(text) + ": " + Quoted(value) +
           " is not a pan from -100 (left) to 100 (right)";
  }
  std::vector<int> channels;
  if (!ChannelsNamed(name, channels)) return UnknownVoice("--pan", name);
  // Pans are kept on the option's scale of -100 to 100; EnginePan converts them only when they are
  // applied.
  for (const int channel : channels) options.pans.emplace_back(channel, static_cast<int>(pan));
  return {};
}

// The engine's pan, -127..127, for one of -100..100.
int EnginePan(int pan) { return static_cast<int>(std::lround(pan * 127.0 / 100.0)); }

}  // namespace

bool MixOptions::Audible(int channel) const {
  // Mute is tested first, so a channel both muted and soloed stays silent. With no solo given,
  // each unmuted channel is heard.
  if (std::find(muted.begin(), muted.end(), channel) != muted.end()) return false;
  return soloed.empty() || std::find(soloed.begin(), soloed.end(), channel) != soloed.end();
}

void AddMixOptions(CLI::App& app, MixOptions& options, MixArgs& args) {
  app.add_option("--filter", args.filter,
                 "the console's output filter: famicom (a 37 Hz high-pass), nes (90 Hz and 440 "
                 "Hz high-passes, a 14 kHz low-pass) or none, the engine's mix as it is "
                 "(default famicom)")
      ->type_name("FILTER");
  // Here and below, allow_extra_args(false) limits each occurrence of a repeatable option to one
  // value; otherwise the vector would also take the arguments after it, such as a file name.
  app.add_option("--gain", args.gains,
                 "DB for the whole mix, or NAME=DB for one voice or chip, -40 to 20 (repeatable)")
      ->type_name("[NAME=]DB")
      ->allow_extra_args(false);
  app.add_option("--mute", args.mutes,
                 "leave out these voices or chips, comma-separated: square1, vrc6, n163_3, ...")
      ->type_name("VOICES")
      ->allow_extra_args(false);
  app.add_option("--solo", args.solos, "keep only these voices or chips, comma-separated")
      ->type_name("VOICES")
      ->allow_extra_args(false);
  auto* stereo = app.add_flag("--stereo", options.stereo, "two channels, each voice at its pan");
  app.add_option("--pan", args.pans, "with --stereo: VOICE=P, P from -100 (left) to 100 (right)")
      ->type_name("VOICE=P")
      ->allow_extra_args(false)
      ->needs(stereo);
  app.add_option("--rate", args.rate, "sample rate, 8000 to 192000 Hz (default 44100)")
      ->type_name("HZ");
}

// On an error options may already hold the values checked before it, so the caller must not apply
// them. An option that was not given has an empty text or list and leaves its default in place.
std::string CheckMixOptions(const MixArgs& args, MixOptions& options) {
  if (!args.filter.empty()) {
    if (args.filter == "famicom") {
      options.filter = OutputFilter::kFamicom;
    } else if (args.filter == "nes") {
      options.filter = OutputFilter::kNes;
    } else if (args.filter == "none") {
      options.filter = OutputFilter::kNone;
    } else {
      return "--filter " + Quoted(args.filter) + " is not famicom, nes or none";
    }
  }
  for (const std::string& gain : args.gains) {
    if (std::string error = CheckGain(gain, options); !error.empty()) return error;
  }
  if (std::string error = CheckVoiceList("--mute", args.mutes, options.muted); !error.empty()) {
    return error;
  }
  if (std::string error = CheckVoiceList("--solo", args.solos, options.soloed); !error.empty()) {
    return error;
  }
  for (const std::string& pan : args.pans) {
    if (std::string error = CheckPan(pan, options); !error.empty()) return error;
  }
  if (!args.rate.empty()) {
    long rate = 0;
    if (!ParseWhole(args.rate, kMinRate, kMaxRate, rate)) {
      return "--rate " + Quoted(args.rate) + " is not a sample rate from 8000 to 192000 Hz";
    }
    options.sampleRate = static_cast<int>(rate);
  }
  return {};
}

void ApplyMixOptions(const MixOptions& options) {
  // A voice raised above 0 dB raises the whole mix in the output stage
  // instead, the others lowered to match: the engine's level tables hold
  // 16-bit levels and would clip a louder voice.
  const std::vector<Voice> voices = AllVoices();
  // Indexed by channel number, with 0 dB for voices not named. Assigning in order is what makes a
  // later gain replace an earlier one.
  std::vector<double> decibels(kChannelBound, 0.0);
  for (const auto& [channel, gain] : options.voiceGains) decibels[channel] = gain;
  // Never below 0, so a mix with cuts alone is left at its level. With square1 at +6 dB and the
  // rest at 0, top is 6: square1 gets scale 1, the others 10^(-6/20), about 0.5, and the output
  // gain below adds the 6 dB back.
  const double top = std::max(0.0, *std::max_element(decibels.begin(), decibels.end()));
  for (const Voice& voice : voices) {
    const int channel = voice.channel;
    if (decibels[channel] != 0 || top != 0) {
      SoundSetChannelScale(channel,
                           static_cast<float>(std::pow(10.0, (decibels[channel] - top) / 20.0)));
    }
    if (options.Audible(channel)) continue;
    // The DMC's level still attenuates the triangle and noise it is muted
    // beside, as in the full mix.
    if (channel == kDmcChannel) {
      SoundSetChannelVolume(channel, 0);
    } else {
      SoundSetChannelEnable(channel, 0);
    }
  }
  if (options.stereo) {
    // Each voice's own pan goes in first so that the pans given on the command line override it.
    // EnginePan turns 50 into 63.5, rounded to 64, and 100 into 127.
    for (const Voice& voice : voices) SoundSetChannelPan(voice.channel, EnginePan(voice.pan));
    for (const auto& [channel, pan] : options.pans) SoundSetChannelPan(channel, EnginePan(pan));
  }
  OutputSettings output;
  output.filter = options.filter;
  output.sampleRate = options.sampleRate;
  output.channels = options.Channels();
  // Adding top here undoes the lowering of the channel scales, so the two must change together.
  output.gain = GainForDecibels(options.gainDb + top);
  FrameSetOutput(output);
}

}  // namespace brimtone::render
