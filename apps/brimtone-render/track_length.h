#pragma once

#include <cstdint>

#include "audio_sink.h"
#include "machine/file_info.h"
#include "player/loop_search.h"
#include "player/play_timing.h"
#include "render_options.h"

namespace brimtone::render {

// The fade after a track's time when the file gives a time but no fade.
constexpr double kDefaultFadeSeconds = kDefaultFadeMs / 1000.0;
// The fade after the loops when --loops is given without --fade.
constexpr double kLoopsFadeSeconds = 5;

// How long a track renders and how much of its end fades.
struct TrackLength {
  uint64_t frames = 0;
  double fadeSeconds = 0;
  enum class From : uint8_t { Options, Loops, File, Default } from = From::Default;
};

// The one place the length is decided, the first of these that applies:
//   1. -s or --frames give the whole length, with --fade inside it;
//   2. --loops over the loop the search found (loop, none when not asked):
//      the intro and the loops, then --fade after them (5 s when not
//      given); a track that ends plays to its end, then --fade after it;
//   3. a track's time plays and then its fade (--fade replacing the
//      file's, the default fade when neither gives one);
//   4. the default length, with --fade inside it.
TrackLength LengthFor(const RenderOptions& options, const TrackEntry* entry,
                      const LoopSearchResult* loop, const PlayTiming& timing);

// The most bytes of 16-bit samples frames give at the layout's rate and
// channels.
uint64_t SoundBytesFor(uint64_t frames, const PlayTiming& timing, PcmLayout layout);

}  // namespace brimtone::render
