#pragma once

#include <cstdint>

#include "machine/file_info.h"
#include "player/play_timing.h"
#include "render_options.h"

namespace brimtone::render {

// The fade after a track's time when the file gives a time but no fade.
constexpr double kDefaultFadeSeconds = kDefaultFadeMs / 1000.0;

// How long a track renders and how much of its end fades.
struct TrackLength {
  uint64_t frames = 0;
  double fadeSeconds = 0;
  enum class From : uint8_t { Options, File, Default } from = From::Default;
};

// The one place the length is decided: -s or --frames give the whole
// length, with --fade inside it; else a track's time plays and then its
// fade (--fade replacing the file's, the default fade when neither gives
// one); else the default length with --fade inside it.
TrackLength LengthFor(const RenderOptions& options, const TrackEntry* entry,
                      const PlayTiming& timing);

}  // namespace brimtone::render
